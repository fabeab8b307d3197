#pragma once

class QEvent;
class QObject;

namespace platform {

// Enter (or the keypad's Enter) on a focused push button presses it, as on
// Windows; for windows that have no default button. Returns true when it did.
bool pressFocusedButtonOnEnter(QObject* watched, QEvent* event);

} // namespace platform
