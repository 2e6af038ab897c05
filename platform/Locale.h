#pragma once

namespace platform {

// The user's decimal separator, from the C locale the program runs under
// (the window sets it from the environment at start-up).
char DecimalSeparator();

}  // namespace platform
