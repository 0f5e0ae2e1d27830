// The fatal stop: ends the process at once, abnormally and without any
// clean-up, when compiled script code finds no handler for a thrown
// exception (after the "throw failed" message has been written).
#pragma once

namespace platform {

[[noreturn]] void fatalStop();

}  // namespace platform
