// ErrorBox: the platform-style error box over Qt's message box.
#include "app/ErrorBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

std::string errorBoxText(std::string message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        message += '.';
    return message;
}

std::string applicationTitle(std::string_view executablePath)
{
    std::string_view name = executablePath.substr(executablePath.find_last_of('/') + 1);
    name = name.substr(0, name.find('.'));
    std::string title(name);
    for (std::size_t i = 1; i < title.size(); ++i)
        if (title[i] >= 'A' && title[i] <= 'Z')
            title[i] = static_cast<char>(title[i] - 'A' + 'a');
    return title;
}

namespace {

// The text is shown as it is: a path may hold "<" or "&", which must not be taken for markup.
void prepareErrorBox(QMessageBox& box, const std::string& message)
{
    box.setObjectName("ErrorBox");
    box.setIcon(QMessageBox::Critical);
    box.setWindowTitle(QString::fromStdString(applicationTitle(QCoreApplication::applicationFilePath().toStdString())));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(errorBoxText(message)));
    box.setStandardButtons(QMessageBox::Ok);
}

} // namespace

void showErrorBox(QWidget* parent, const std::string& message)
{
    QMessageBox box(parent);
    prepareErrorBox(box, message);
    box.exec();
}

bool askCloseWithoutSaving(QWidget* parent, const std::string& message)
{
    QMessageBox box(parent);
    prepareErrorBox(box, message);
    QPushButton* leave = box.addButton(QObject::tr("Close without saving"), QMessageBox::DestructiveRole);
    leave->setObjectName("CloseWithoutSaving");
    // Enter and Escape keep the window, as OK alone did; leaving takes a deliberate choice.
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    return box.clickedButton() == leave;
}
