// Where List1's selection goes when a line is added: to the new line, so that
// the one-line strip shows it, or nowhere (it stays where it was). The driver
// asks for one with each of its lines; the log window carries it out.
#pragma once

namespace pirokel {

enum class LogSelection { ToTheNewLine, Unchanged };

}  // namespace pirokel
