// MenuCheckStyle: the check box of a menu item replaced by the check mark alone.
#include "app/MenuCheckStyle.h"

#include <QApplication>
#include <QStyleOption>

// The copy is made by the style's name, since the proxy takes over the style it is given.
MenuCheckStyle::MenuCheckStyle(QObject* parent) : QProxyStyle(QApplication::style()->name())
{
    setParent(parent);
}

void MenuCheckStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    if (element != PE_IndicatorCheckBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    if (!(option->state & State_On))
        return;
    // The menu check mark takes State_On as "highlighted", to draw in the highlighted text's colour.
    QStyleOption mark(*option);
    mark.state = option->state & State_Enabled;
    if (option->state & State_Selected)
        mark.state |= State_On;
    QProxyStyle::drawPrimitive(PE_IndicatorMenuCheckMark, &mark, painter, widget);
}
