// ErrorBox: the box in which an error that escapes a handler is shown, and the texts it is made of.
#pragma once

#include <string>
#include <string_view>

class QWidget;

// The error's text, with a full stop added when its last byte sorts after ".".
std::string errorBoxText(std::string message);
// The executable's file name without its directory, cut at its first full stop, every letter after
// the first in lower case.
std::string applicationTitle(std::string_view executablePath);
// Modal, with the stop icon, one OK button and the application title; ticks go on beneath it. The text
// is plain text.
void showErrorBox(QWidget* parent, const std::string& message);
// The same box for a save that failed at close, with "Close without saving" beside OK; true when the
// user chose to close without saving.
bool askCloseWithoutSaving(QWidget* parent, const std::string& message);
