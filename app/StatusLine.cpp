// StatusLine: the line, its short form, or the short form cut with an ellipsis, whichever fits first.
#include "app/StatusLine.h"

#include <QEvent>

#include "app/CommandLine.h"
#include "port/VicPort.h"

namespace {
constexpr std::string_view Separator = "; ";
} // namespace

StatusLine::StatusLine(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // The window's width decides how much shows; the text never widens the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void StatusLine::setLine(const QString& line)
{
    if (line == line_)
        return;
    line_ = line;
    setToolTip(QString::fromStdString(toolTipOf(line_.toStdString(), ctlName({"", simulatedDriverLibrary(), ""}))));
    setAccessibleDescription(line_);
    showFitting();
}

std::string StatusLine::shortForm(std::string_view line)
{
    const std::size_t cut = line.find(Separator);
    if (cut == std::string_view::npos)
        return std::string(line);
    return std::string(line.substr(0, cut)) + std::string(HelpPointer);
}

std::string StatusLine::toolTipOf(std::string_view line, std::string_view ctl)
{
    if (line.find(Separator) == std::string_view::npos)
        return std::string(line);
    return std::string(line) + "\n" + doctorPointer(ctl);
}

std::string StatusLine::doctorPointer(std::string_view ctl)
{
    return "See Help (F1), or run " + std::string(ctl) + " doctor in a terminal: it checks the setup step by step.";
}

void StatusLine::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        showFitting();
}

void StatusLine::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    showFitting();
}

void StatusLine::showFitting()
{
    const QString shown = fitting(fontMetrics(), contentsRect().width());
    if (shown != text())
        setText(shown);
}

QString StatusLine::fitting(const QFontMetrics& metrics, int room) const
{
    if (metrics.horizontalAdvance(line_) <= room)
        return line_;
    const QString shortLine = QString::fromStdString(shortForm(line_.toStdString()));
    if (metrics.horizontalAdvance(shortLine) <= room || shortLine == line_)
        return metrics.elidedText(shortLine, Qt::ElideRight, room);
    // The cause is cut rather than the pointer to its cure, while something of the cause is left.
    const QString pointer = QString::fromLatin1(HelpPointer.data(), HelpPointer.size());
    const QString cause =
        metrics.elidedText(shortLine.chopped(pointer.size()), Qt::ElideRight, room - metrics.horizontalAdvance(pointer));
    return cause.size() > 1 ? cause + pointer : metrics.elidedText(shortLine, Qt::ElideRight, room);
}
