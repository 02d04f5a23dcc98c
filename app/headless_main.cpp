// `kestrune --headless` once it has become this program (see becomeHeadless in main.cpp): the back end
// and the metrics endpoint on Qt's core alone, without the GUI libraries the tray links.
#include <cstdio>

#include "app/command_line.h"
#include "app/headless.h"

int main(int argc, char** argv) {
    using kestrune::CommandLine;
    const CommandLine command = CommandLine::parse(argc, argv, true);
    if (command.action == CommandLine::Action::exit) {
        std::fputs(command.output.c_str(), command.status == 0 ? stdout : stderr);
        return command.status;
    }
    if (command.action != CommandLine::Action::headless) {
        std::fputs("kestrune: this program is the headless service; run kestrune --headless\n", stderr);
        return CommandLine::usageStatus;
    }
    return kestrune::runHeadless(argc, argv, command, CommandLine::environment);
}
