// One line of a scenario as a statement: its words (blanks between them, a text with
// blanks in double quotes with \" and \\ inside, `#` outside quotes starting a comment)
// taken one by one, with the values and names they stand for. Every error is kept with
// the file and line, so a file's errors are reported all at once.
#pragma once

#include "sim/scenario/scenario.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace sim {

// The longest wait and the most seats a scenario may name: far beyond any match, short of
// what would make the simulator itself misbehave.
constexpr double Longest_Time = 1e7;
constexpr int32_t Most_Seats = 64;

class Statement {
  public:
    Statement(const std::string& file, std::vector<ScenarioError>& errors)
        : at_{file, 0}, errors_(errors) {}

    // The line with this number, without words until Split.
    void Begin(size_t number);
    // Splits the line into words; false, with an error, for a quote left open.
    bool Split(const std::string& line);
    const Place& At() const { return at_; }

    // The first word, a quoted one in its quotes.
    std::string Take_Keyword();
    bool More() const { return next_ < words_.size(); }
    bool Next_Is(const char* word) const;
    bool Next_Is_Quoted() const { return More() && words_[next_].Quoted; }
    // The next word, or false (with an error naming what was wanted) at the end of the line.
    bool Take(std::string& word, const std::string& wanted);
    // The next word is this one (an error if not).
    bool Take_Word(const char* word);
    bool End_Of_Statement();
    // Records an error at this line; returns false, for `return Error(...)`.
    bool Error(const std::string& text);

    // Values: false, with an error, for a word that is not one.
    bool Integer(const std::string& text, const std::string& what, int64_t low, int64_t high,
                 int32_t& value);
    bool Team(int32_t& team); // a number, nod (0) or gdi (1), after 'team'
    bool Seconds(const std::string& text, double& seconds);

    // Names: one no earlier line took, or a thing an earlier line defined, of one of the
    // kinds wanted (null, with an error, if not).
    bool New_Name(const Scenario& scenario, const std::string& name);
    const Thing* Known(const Scenario& scenario, const std::string& name, const char* what,
                       std::initializer_list<ThingKind> kinds);

  private:
    struct Word {
        std::string Text;
        bool Quoted = false;
    };

    Place at_;
    std::vector<ScenarioError>& errors_;
    std::vector<Word> words_;
    size_t next_ = 0;
};

// What a reader of statements works on: the statement at hand and the scenario it adds to.
class StatementReader {
  public:
    StatementReader(Statement& statement, Scenario& scenario)
        : statement_(statement), scenario_(scenario) {}

  protected:
    Statement& statement_;
    Scenario& scenario_;
};

} // namespace sim
