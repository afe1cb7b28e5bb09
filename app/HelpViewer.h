// HelpViewer: the small window that shows the program's HTML help file from its start.
#pragma once

#include <QWidget>

class QTextBrowser;

class HelpViewer final : public QWidget {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent);

    // Shows the file from its contents; a missing file gets the viewer's own notice.
    void showContents(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTextBrowser* browser_;
};
