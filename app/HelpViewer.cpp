// HelpViewer: a QTextBrowser in a window of its own that does not keep the program alive.
#include "app/HelpViewer.h"

#include "Version.h"
#include "app/WindowFit.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this))
{
    setObjectName("HelpViewer");
    setWindowTitle(tr("Timer QX-580 %1 Help").arg(QString::fromLatin1(Version)));
    setAttribute(Qt::WA_QuitOnClose, false);
    browser_->setObjectName("HelpBrowser");
    browser_->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    (new WindowFit(this, [](QSize) { return QSize(480, 420); }))->fit();
}

void HelpViewer::showContents(const QString& path)
{
    if (QFileInfo::exists(path)) {
        browser_->setSource(QUrl::fromLocalFile(path), QTextDocument::HtmlResource);
        browser_->verticalScrollBar()->setValue(0);
    } else {
        browser_->setSource({});
        browser_->setPlainText(tr("The help file \"%1\" cannot be found.").arg(path));
    }
    show();
    raise();
    activateWindow();
}

// The browser passes on the keys it does not use, so Escape reaches the window from wherever the focus is.
void HelpViewer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}
