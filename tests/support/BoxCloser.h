// BoxCloser: the next modal message box noted and closed from its own event loop, as a user would.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

// What the box showed.
struct SeenBox {
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttonCount = 0;
    bool okIsDefault = false;
    bool okIsEscape = false;
    Qt::TextFormat format = Qt::AutoText;
};

// Watches for the next modal message box; once `ready` holds while it is open, notes what it shows and
// presses OK, or the button of that name. The handler that opened it blocks meanwhile, so this runs from
// the box's own event loop.
class BoxCloser {
public:
    explicit BoxCloser(std::function<bool()> ready = [] { return true; }, const char* press = nullptr)
        : ready_(std::move(ready)), press_(press)
    {
        QObject::connect(&poller_, &QTimer::timeout, [this] { poll(); });
        poller_.start(5);
    }
    const SeenBox& seen() const { return seen_; }

private:
    void poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !ready_())
            return;
        poller_.stop();
        seen_ = {true,
                 box->windowTitle(),
                 box->text(),
                 box->icon(),
                 static_cast<int>(box->buttons().size()),
                 box->defaultButton() == box->button(QMessageBox::Ok),
                 box->escapeButton() == box->button(QMessageBox::Ok),
                 box->textFormat()};
        QAbstractButton* button = press_ ? box->findChild<QAbstractButton*>(press_) : box->button(QMessageBox::Ok);
        ASSERT_NE(button, nullptr) << press_;
        button->click();
    }

    std::function<bool()> ready_;
    const char* press_;
    QTimer poller_;
    SeenBox seen_;
};
