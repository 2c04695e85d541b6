#pragma once
// Where the command interpreter's text goes. The console window implements it:
// it keeps the printed lines and the input line.

class ConsoleOutput {
public:
    virtual ~ConsoleOutput() = default;

    // One finished line, shown as it stands (it is never used as a format).
    virtual void PrintLine(const char* line) = 0;
    // A command line has finished, nested ones included: the window copies its
    // input line into the recall line and resets the input line to ">".
    virtual void EndCommandLine() = 0;
};
