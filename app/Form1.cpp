// TForm1: layout, start-up and shut-down order, and the handlers that move results into widgets.
#include "app/Form1.h"

#include <QCloseEvent>
#include <QStatusBar>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

#include "app/AutoSizeLabel.h"
#include "app/ErrorBox.h"
#include "app/HelpViewer.h"
#include "app/MenuCheckStyle.h"
#include "app/StatusLine.h"
#include "app/WindowFit.h"
#include "app/WindowIconEngine.h"
#include "settings/IntegerText.h"
#include "settings/ProgramDirectory.h"
#include "settings/Settings.h"
#include "measure/CounterPoll.h"
#include "measure/ModuleProtocol.h"
#include "measure/ModuleSearch.h"
#include "measure/WallClock.h"
#include "port/VicPort.h"

namespace {

// The window's titles while it polls and while it is paused, and the poll's period.
constexpr const char* RunningTitle = "Timer QX-580";
constexpr const char* PausedTitle = "Timer QX-580 (Pause)";
constexpr int PollIntervalMs = 100;

constexpr QPoint WindowPosition(319, 133);
constexpr QSize OuterSize(217, 219);
// The client area as drawn: the outer size less the frame, title bar and menu bar it was drawn with. The
// controls reach to x 201 and y 166 in it; a smaller window scrolls.
constexpr QSize ClientSize(209, 172);
const char* const PortEntries[] = {"LPT 1", "LPT 2"};

QFont windowFont()
{
    QFont font("MS Sans Serif", 8);
    font.setStyleHint(QFont::SansSerif); // fontconfig substitutes a sans font of the size where it is missing
    return font;
}

QFrame* makePanel(const char* name, QRect laidOut, QWidget* parent, FormLayout& layout)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    layout.add(panel, laidOut);
    return panel;
}

AutoSizeLabel* makeLabel(const char* name, const char* text, QRect laidOut, QWidget* parent, FormLayout& layout,
                         Qt::Alignment alignment = Qt::AlignLeft)
{
    auto* label = new AutoSizeLabel(QString::fromUtf8(text), laidOut, alignment, parent);
    label->setObjectName(name);
    layout.add(label);
    return label;
}

QPushButton* makeButton(const char* name, const char* caption, QRect laidOut, QWidget* parent, FormLayout& layout)
{
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(name);
    // Enter presses the focused button, as Space does; outside a dialog no button becomes the default.
    button->setAutoDefault(true);
    layout.add(button, laidOut);
    return button;
}

// "Counter:" names its value "Counter: 740065", "Time [s]" its value "Time [s]: 7.4".
QString valuePrefix(QString caption)
{
    if (caption.endsWith(':'))
        caption.chop(1);
    return caption + ": ";
}

QAction* makeAction(const char* name, const char* caption, QMenu* menu)
{
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(name);
    return action;
}

} // namespace

TForm1::TForm1(std::string programDirectory, const WallClock& clock, bool placedByQt, QWidget* parent)
    : QMainWindow(parent), programDirectory_(std::move(programDirectory)), clock_(clock)
{
    setObjectName("Form1");
    fit_ = new WindowFit(this, [this](QSize frame) { return drawnSize(frame); }, placedByQt);
    setWindowTitle(RunningTitle);
    setWindowIcon(WindowIconEngine::icon());
    setFont(windowFont());
    createControls();
    createStatusBar();
    createMenu();
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(PollIntervalMs);
    Timer1->start();
    connectHandlers();
    move(WindowPosition);
    scaleLayout();
    handle(&TForm1::FormCreate);
    showPortState();
}

TForm1::~TForm1() = default;

void TForm1::createControls()
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("ClientArea");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus); // a focus stop that shows nothing
    client_ = new QWidget(scroll);
    client_->setObjectName("Client");
    scroll->setWidget(client_);
    setCentralWidget(scroll);

    Panel1 = makePanel("Panel1", {8, 8, 185, 65}, client_, layout_);
    Label1 = makeLabel("Label1", "Output port:", {8, 12, 56, 13}, Panel1, layout_);
    Label2 = makeLabel("Label2", "Module address:", {8, 36, 78, 13}, Panel1, layout_);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName("ComboBox1");
    layout_.add(ComboBox1, {96, 8, 57, 21});
    for (const char* entry : PortEntries)
        ComboBox1->addItem(entry);
    Label1->setBuddy(ComboBox1); // a screen reader names the box by its label
    ComboBox1->setAccessibleName(Label1->text());
    Edit1 = new QLineEdit("Edit1", Panel1);
    Edit1->setObjectName("Edit1");
    layout_.add(Edit1, {96, 32, 57, 21});
    Label2->setBuddy(Edit1);
    Edit1->setAccessibleName(Label2->text());

    Panel3 = makePanel("Panel3", {8, 80, 129, 57}, client_, layout_);
    Label6 = makeLabel("Label6", "Read counter", {8, 8, 78, 13}, Panel3, layout_);
    QFont bold; // only the weight, so that family and size follow the window's font
    bold.setBold(true);
    Label6->setFont(bold);
    Label5 = makeLabel("Label5", "Counter:", {8, 24, 40, 13}, Panel3, layout_);
    Label3 = makeLabel("Label3", "Label3", {88, 24, 32, 13}, Panel3, layout_, Qt::AlignRight);
    Label4 = makeLabel("Label4", "Time [s]", {8, 40, 37, 13}, Panel3, layout_);
    Label7 = makeLabel("Label7", "Label7", {88, 40, 32, 13}, Panel3, layout_, Qt::AlignRight);

    Button1 = makeButton("Button1", "&Start", {144, 80, 57, 22}, client_, layout_);
    Button2 = makeButton("Button2", "S&top", {144, 105, 57, 22}, client_, layout_);
    Button3 = makeButton("Button3", "&Reset", {144, 144, 57, 22}, client_, layout_);

    Panel2 = makePanel("Panel2", {8, 144, 129, 22}, client_, layout_);
    Label8 = makeLabel("Label8", "Internal time [s]", {8, 4, 71, 13}, Panel2, layout_);
    Label9 = makeLabel("Label9", "Label9", {88, 4, 32, 13}, Panel2, layout_, Qt::AlignRight);
    for (const auto& [value, caption] : {std::pair{Label3, Label5}, std::pair{Label7, Label4}, std::pair{Label9, Label8}})
        value->setAccessiblePrefix(valuePrefix(caption->text()));

    setTabOrder(ComboBox1, Edit1);
    setTabOrder(Edit1, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    ComboBox1->setFocus();
}

void TForm1::createStatusBar()
{
    StatusText = new StatusLine(statusBar());
    StatusText->setObjectName("StatusText");
    statusBar()->addWidget(StatusText, 1);
    statusBar()->setSizeGripEnabled(false);
}

void TForm1::createMenu()
{
    menuBar()->setObjectName("MainMenu1");
    File1 = menuBar()->addMenu("&File");
    File1->setObjectName("File1");
    Run1 = makeAction("Run1", "&Run", File1);
    Pause1 = makeAction("Pause1", "&Pause", File1);
    N1 = File1->addSeparator();
    N1->setObjectName("N1");
    Exit1 = makeAction("Exit1", "&Exit", File1);
    Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    Run1->setCheckable(true);
    Pause1->setCheckable(true);
    Run1->setChecked(true);
    File1->setStyle(new MenuCheckStyle(File1)); // plain check marks, as the two items have

    Help1 = menuBar()->addMenu("&Help");
    Help1->setObjectName("Help1");
    Helpindex1 = makeAction("Helpindex1", "&Help index", Help1);
    Helpindex1->setShortcut(QKeySequence(Qt::Key_F1));
    Findaddress1 = makeAction("Findaddress1", "&Find address", Help1);
}

void TForm1::connectHandlers()
{
    const auto to = [this](void (TForm1::*handler)()) { return [this, handler] { handle(handler); }; };
    connect(Timer1, &QTimer::timeout, this, to(&TForm1::Timer1Timer));
    connect(Run1, &QAction::triggered, this, to(&TForm1::Run1Click));
    connect(Pause1, &QAction::triggered, this, to(&TForm1::Pause1Click));
    connect(Exit1, &QAction::triggered, this, to(&TForm1::Exit1Click));
    connect(Helpindex1, &QAction::triggered, this, to(&TForm1::Helpindex1Click));
    connect(Findaddress1, &QAction::triggered, this, to(&TForm1::Findaddress1Click));
    connect(Button1, &QPushButton::clicked, this, to(&TForm1::Button1Click));
    connect(Button2, &QPushButton::clicked, this, to(&TForm1::Button2Click));
    connect(Button3, &QPushButton::clicked, this, to(&TForm1::Button3Click));
    // activated comes from the user only; setting the entry from the program does not raise it
    connect(ComboBox1, &QComboBox::activated, this, to(&TForm1::ComboBox1Change));
    connect(Edit1, &QLineEdit::textChanged, this, to(&TForm1::Edit1Change));
}

void TForm1::handle(void (TForm1::*handler)())
{
    try {
        (this->*handler)();
    } catch (const std::exception& error) {
        showErrorBox(this, error.what());
    }
}

PrinterPortBus TForm1::moduleBus() const
{
    return PortDriver ? PrinterPortBus(*PortDriver, PortName) : PrinterPortBus(PortName);
}

void TForm1::SetPort(std::uint8_t registerAddress, std::uint8_t value)
{
    ++registerCalls_.writes;
    moduleBus().SetPort(registerAddress, value);
}

std::uint8_t TForm1::ReadPort(std::uint8_t registerAddress)
{
    ++registerCalls_.reads;
    return moduleBus().ReadPort(registerAddress);
}

bool TForm1::BeginAction(PortWait wait) { return moduleBus().BeginAction(wait); }

void TForm1::EndAction() { moduleBus().EndAction(); }

bool TForm1::PortReached() const { return moduleBus().PortReached(); }

std::string TForm1::PortLine() const { return moduleBus().PortLine(); }

void TForm1::LoadSettings()
{
    loadSettings(programSettingsFile(programDirectory_), PortName, ModuleAddress);
}

void TForm1::SaveSettings()
{
    saveSettings(programSettingsFile(programDirectory_), PortName, ModuleAddress);
}

void TForm1::FormCreate()
{
    LoadSettings();
    PortDriver = std::make_unique<TVicPort>();
    PortDriver->OpenDriver(); // a failed open is carried on with; reads then give what the driver gives
    ComboBox1->setCurrentIndex(0);
    if (PortName == "LPT2")
        ComboBox1->setCurrentIndex(1);
    Edit1->setText(QString::number(ModuleAddress)); // runs Edit1Change, which accepts the same value
    stopwatch().begin(clockSeconds(clock_));
}

void TForm1::FormClose()
{
    // A failed save raises here and abandons the close, driver and polling intact. The save waits on this
    // thread for another instance's save of the same file, 5 s at the most (settings/ProfileFile.cpp).
    SaveSettings();
    shutDown();
}

void TForm1::shutDown()
{
    Timer1->stop();
    if (PortDriver)
        PortDriver->CloseDriver();
    PortDriver.reset();
    shutDown_ = true;
}

void TForm1::closeUnattended()
{
    if (shutDown_)
        return;
    try {
        FormClose();
    } catch (...) {
        shutDown();
        throw;
    }
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (shutDown_) {
        event->accept();
        return;
    }
    try {
        FormClose();
        event->accept();
    } catch (const std::exception& error) {
        // OK keeps the window as it was; the other way out ends the program without writing anything.
        if (askCloseWithoutSaving(this, error.what())) {
            shutDown();
            event->accept();
        } else {
            event->ignore();
        }
    }
}

void TForm1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::FontChange && client_)
        scaleLayout();
}

void TForm1::scaleLayout()
{
    layoutFactor_ = layout_.factor();
    layout_.apply(layoutFactor_);
    client_->setMinimumSize(FormLayout::scaled(ClientSize, layoutFactor_));
    fit_->fit();
}

QSize TForm1::drawnSize(QSize frame) const
{
    // Larger where the menu bar, the status bar and a thick frame leave less than the controls need.
    const QSize drawn = FormLayout::scaled(OuterSize, layoutFactor_) - frame;
    const QSize client = FormLayout::scaled(ClientSize, layoutFactor_);
    const int width = std::max(drawn.width(), client.width());
    // the window's layout gives the menu bar its height at the window's width, which some styles (-style
    // Windows) make more than its size hint
    const int bars = menuBar()->heightForWidth(width) + statusBar()->sizeHint().height();
    return {width, std::max(drawn.height(), client.height() + bars)};
}

void TForm1::Timer1Timer()
{
    const CounterReadout readout = pollCounter(*this, ModuleAddress, stopwatch(), clock_);
    Label3->setCaption(QString::fromStdString(readout.countText));
    Label7->setCaption(QString::fromStdString(readout.moduleTimeText));
    Label9->setCaption(QString::fromStdString(readout.internalTimeText));
    portState_.polled(readout.count);
    showPortState();
}

void TForm1::showPortState()
{
    StatusText->setLine(QString::fromStdString(portState_.text(PortLine())));
}

void TForm1::enableTimer1()
{
    if (Timer1->isActive())
        return; // already running: the period runs on
    Timer1->start();
    if (!Timer1->isActive())
        throw std::runtime_error("Not enough timers available");
}

void TForm1::Run1Click()
{
    Pause1->setChecked(false);
    Run1->setChecked(true);
    enableTimer1();
    setWindowTitle(RunningTitle);
}

void TForm1::Pause1Click()
{
    Pause1->setChecked(true);
    Run1->setChecked(false);
    Timer1->stop();
    Label3->setCaption({});
    Label7->setCaption({});
    setWindowTitle(PausedTitle);
    portState_.forget();
    showPortState();
}

void TForm1::Button1Click()
{
    sendModuleCommand(ModuleCommand::Start, *this, ModuleAddress);
    stopwatch().start(clockSeconds(clock_)); // the clock once the write has completed
}

void TForm1::Button2Click()
{
    sendModuleCommand(ModuleCommand::Stop, *this, ModuleAddress);
    stopwatch().stop(clockSeconds(clock_));
}

void TForm1::Button3Click()
{
    sendModuleCommand(ModuleCommand::Reset, *this, ModuleAddress);
    stopwatch().reset(clockSeconds(clock_));
}

void TForm1::ComboBox1Change()
{
    PortName = ComboBox1->currentIndex() == 1 ? "LPT2" : "LPT1";
    portState_.forget();
    showPortState();
}

void TForm1::Edit1Change()
{
    const auto value = parseIntegerText(Edit1->text().toStdString());
    if (!value || *value < 0 || *value > 255 || *value == ModuleAddress)
        return;
    ModuleAddress = static_cast<std::uint8_t>(*value);
    portState_.forget();
    showPortState();
}

void TForm1::Helpindex1Click()
{
    if (!Viewer)
        Viewer = new HelpViewer(this);
    Viewer->showContents(QString::fromStdString(helpDirectory(programDirectory_) + "qx580.hlp"));
}

void TForm1::Findaddress1Click()
{
    const std::string message = searchModules(*this, PortName);
    QMessageBox box(QMessageBox::Information, "Information", QString::fromStdString(message), QMessageBox::Ok, this);
    box.setObjectName("FindAddressBox");
    box.setTextFormat(Qt::PlainText); // the port name comes from the settings file as it was written
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        box.move(screen->availableGeometry().center() - box.rect().center());
    box.exec();
}

void TForm1::Exit1Click() { close(); }
