// What the program prints to a console is shown in the console's code page: on Windows the
// console shows bytes by its own code page (an OEM one, such as 850, unless changed with
// chcp), not the ANSI code page that paths come in, so a folder's name "Jörg" would read
// "J÷rg". A pipe or a file gets the bytes as they are, for the program that reads them.
#pragma once

namespace sim {

// Puts a converter in front of standard output and standard error where either is a
// console; nothing elsewhere, and nothing outside Windows, whose terminals take the
// bytes the program has.
void Follow_Console_Code_Page();

} // namespace sim
