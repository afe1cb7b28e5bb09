// ErrorBox: the platform-style error box over Qt's message box.
#include "app/ErrorBox.h"

#include <QCoreApplication>
#include <QMessageBox>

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

void showErrorBox(QWidget* parent, const std::string& message)
{
    QMessageBox box(QMessageBox::Critical,
                    QString::fromStdString(applicationTitle(QCoreApplication::applicationFilePath().toStdString())),
                    QString::fromStdString(errorBoxText(message)), QMessageBox::Ok, parent);
    box.setObjectName("ErrorBox");
    box.exec();
}
