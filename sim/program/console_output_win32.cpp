#include "sim/program/console_output.h"

#include "sim/text/system_text.h"

#include <iostream>
#include <streambuf>
#include <string>

#include <windows.h>

namespace sim {

namespace {

// Takes a stream's output line by line (a letter of two bytes must not be cut) and writes
// it to the console converted, until the end of the program. The bytes go to the console
// handle itself: the C runtime's own console output may convert them again.
class ConsoleBuffer : public std::streambuf {
  public:
    ConsoleBuffer(std::ostream& stream, HANDLE console, UINT code_page)
        : stream_(stream), before_(stream.rdbuf()), console_(console), code_page_(code_page) {
        stream_.flush();
        stream_.rdbuf(this);
    }
    ~ConsoleBuffer() override {
        Pass_On();
        stream_.rdbuf(before_);
    }
    ConsoleBuffer(const ConsoleBuffer&) = delete;
    ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

  protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        line_ += traits_type::to_char_type(c);
        if (c == '\n')
            Pass_On();
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i)
            overflow(traits_type::to_int_type(s[i]));
        return n;
    }
    int sync() override {
        Pass_On();
        return 0;
    }

  private:
    void Pass_On() {
        if (line_.empty())
            return;
        // UTF-8 or ANSI, as sim/text/system_text.h tells them apart.
        const std::string converted = Recoded(Utf8_Text(line_), CP_UTF8, code_page_);
        line_.clear();
        for (size_t done = 0; done < converted.size();) {
            DWORD written = 0;
            if (!WriteFile(console_, converted.data() + done,
                           static_cast<DWORD>(converted.size() - done), &written, nullptr) ||
                written == 0)
                return;
            done += written;
        }
    }

    std::ostream& stream_;
    std::streambuf* before_;
    HANDLE console_;
    UINT code_page_;
    std::string line_;
};

// The handle, where it is a console; null where it is a pipe, a file or nothing.
HANDLE Console_Of(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    DWORD mode;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

} // namespace

void Follow_Console_Code_Page() {
    const UINT code_page = GetConsoleOutputCP();
    if (code_page == 0)
        return;
    if (HANDLE console = Console_Of(STD_OUTPUT_HANDLE))
        static ConsoleBuffer out(std::cout, console, code_page);
    if (HANDLE console = Console_Of(STD_ERROR_HANDLE))
        static ConsoleBuffer err(std::cerr, console, code_page);
}

} // namespace sim
