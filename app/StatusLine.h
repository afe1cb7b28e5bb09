// StatusLine: the status bar's one line, whole where it fits the bar and in its short form where not.
#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <string>
#include <string_view>

// The whole line is always in the tooltip and is the accessible description, so nothing of it is lost where
// the bar shows less; the line never wraps, so the window keeps its drawn height.
class StatusLine final : public QLabel {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent);

    // An unchanged line is neither set nor measured again.
    void setLine(const QString& line);
    const QString& line() const { return line_; }

    // The line's first clause, where the driver names the port and what is wrong with it, and a pointer
    // to the help, which tells the cure of every cause: "LPT1: /dev/parport0 does not exist (see Help)".
    // A line of one clause has no shorter form.
    static std::string shortForm(std::string_view line);
    static constexpr std::string_view HelpPointer = " (see Help)";
    // The tooltip: the whole line, and where it names a cause, where to go on from there: the help, and
    // the doctor of `ctl`, the command line on the same driver library (qx580ctl or qx580ctl-sim).
    static std::string toolTipOf(std::string_view line, std::string_view ctl);
    static std::string doctorPointer(std::string_view ctl);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showFitting();
    // The line, else its short form, else that with the cause cut by an ellipsis, else all of it cut.
    QString fitting(const QFontMetrics& metrics, int room) const;

    QString line_;
};
