// MenuCheckStyle: a menu's check marks drawn plain in every style: a mark where an item is checked,
// nothing where it is not.
#pragma once

#include <QProxyStyle>

// Over a copy of the application's style, for the menus that set it. Where that style draws a checkable
// item's indicator as a check box (Fusion: an empty box beside an unchecked item), the style's own menu
// check mark stands in its place, and nothing beside an unchecked item; styles that draw a plain mark
// already are left as they are.
class MenuCheckStyle final : public QProxyStyle {
    Q_OBJECT
public:
    explicit MenuCheckStyle(QObject* parent);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
};
