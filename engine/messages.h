#pragma once

#include <QString>

#include <functional>

namespace engine {

// The caption of every message box of the program.
QString applicationTitle();

// Room beside the title for the window manager's title-bar buttons and its margins, in pixels.
inline constexpr int kTitleBarButtonsAllowance = 120;

// The narrowest the message box is made, so that its title shows whole.
int messageBoxMinimumWidth();

// Shows a modal box with the text, one OK button and the application title, and returns once
// the user has pressed OK.
void MsgBox(const QString& text);

// How many messages have been given so far, to the box or to the sink: while a box is up the
// event loop runs, so a caller can tell whether anything may have changed meanwhile.
unsigned long messagesGiven();

// Notes which window takes the user's presses, so that a box raised by one belongs to that window
// even before the platform reports it active; prepareToolkit calls it.
void followUserInput();

// Where messages go instead of a modal box (tests record them); an empty sink restores the box.
using MessageSink = std::function<void(const QString& text)>;
void setMessageSink(MessageSink sink);

} // namespace engine
