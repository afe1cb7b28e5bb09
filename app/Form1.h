// TForm1: the program's one window, holding all its state and one handler per event.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <memory>
#include <string>

#include "app/FormLayout.h"
#include "measure/PortState.h"
#include "measure/Stopwatch.h"
#include "port/PrinterPortBus.h"

class AutoSizeLabel;
class HelpViewer;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class StatusLine;
class TVicPort;
class WallClock;
class WindowFit;

// The stopwatch's rules are TStopwatch's alone; the window holds its fields as its own.
class TForm1 final : public QMainWindow, private TStopwatch {
    Q_OBJECT
public:
    // `programDirectory` (with its separator) is the executable's, which places the settings and help files;
    // the stopwatch runs on `clock`. `placedByQt`: the user gave Qt the window's place (-geometry), which
    // the window then keeps.
    TForm1(std::string programDirectory, const WallClock& clock, bool placedByQt = false, QWidget* parent = nullptr);
    ~TForm1() override;

    // State
    std::unique_ptr<TVicPort> PortDriver;
    std::string PortName;
    std::uint8_t ModuleAddress = 0;
    // The internal stopwatch's fields, which its commands and the tick change by TStopwatch's rules.
    using TStopwatch::StartTime;
    using TStopwatch::InternalTime;
    using TStopwatch::HeldTime;
    using TStopwatch::Counting;

    void LoadSettings();
    void SaveSettings();

    // The module register bus on the printer port that PortName picks at each call, every access through
    // PortDriver (reads give 0xFF while there is none). Every handler's register accesses are these.
    void SetPort(std::uint8_t registerAddress, std::uint8_t value);
    std::uint8_t ReadPort(std::uint8_t registerAddress);
    // What the measuring code asks of a bus besides them: the bracket of one user action's registers, and
    // the driver's say on the port that PortName picks now.
    bool BeginAction(PortWait wait);
    void EndAction();
    bool PortReached() const;
    std::string PortLine() const;

    // The SetPort and ReadPort calls made so far, to which tests hold each handler's port accesses.
    struct RegisterCalls {
        int writes = 0;
        int reads = 0;
    };
    RegisterCalls registerCalls() const { return registerCalls_; }

    // Handlers
    void FormCreate();
    void FormClose();
    void Timer1Timer();
    void Run1Click();
    void Pause1Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void ComboBox1Change();
    void Edit1Change();
    void Helpindex1Click();
    void Findaddress1Click();
    void Exit1Click();

    // A close that nobody may be there to answer, as at a signal: the same close with the save, but a
    // failed save shuts the window's work down all the same and is raised to the caller, not asked about
    // in a box. Once the window has shut down nothing more is saved.
    void closeUnattended();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void createControls();
    void createStatusBar();
    void createMenu();
    void connectHandlers();
    // Runs a handler; an error that escapes it ends it and is shown in the error box.
    void handle(void (TForm1::*handler)());
    void enableTimer1();
    // Shut-down after the save: the poll stops, then the driver is closed and destroyed.
    void shutDown();
    // The window as the stopwatch whose rules the measuring code and the buttons apply.
    TStopwatch& stopwatch() { return *this; }
    // The module bus on the port that PortName picks at each access, through PortDriver while it exists:
    // the same sequences as every other program's.
    PrinterPortBus moduleBus() const;
    // The status bar's line on the port that PortName picks now.
    void showPortState();
    // Scales the layout to the window's font; runs again whenever the font changes.
    void scaleLayout();
    // The drawn outer size, scaled, less the window manager's frame.
    QSize drawnSize(QSize frame) const;

    const std::string programDirectory_;
    const WallClock& clock_;
    FormLayout layout_;
    double layoutFactor_ = 1.0;
    PortState portState_;
    RegisterCalls registerCalls_;
    bool shutDown_ = false;

    QWidget* client_ = nullptr; // holds the controls; null until they exist
    QFrame* Panel1;
    AutoSizeLabel* Label1;
    AutoSizeLabel* Label2;
    QComboBox* ComboBox1;
    QLineEdit* Edit1;
    QFrame* Panel3;
    AutoSizeLabel* Label6;
    AutoSizeLabel* Label5;
    AutoSizeLabel* Label3;
    AutoSizeLabel* Label4;
    AutoSizeLabel* Label7;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QFrame* Panel2;
    AutoSizeLabel* Label8;
    AutoSizeLabel* Label9;
    StatusLine* StatusText;
    QTimer* Timer1;
    QMenu* File1;
    QAction* Run1;
    QAction* Pause1;
    QAction* N1;
    QAction* Exit1;
    QMenu* Help1;
    QAction* Helpindex1;
    QAction* Findaddress1;
    HelpViewer* Viewer = nullptr;
    WindowFit* fit_;
};
