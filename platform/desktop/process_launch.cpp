/*
 * Splits a command into program and arguments for QProcess, turning down an empty one before its
 * first element is read.
 */
#include "platform/desktop/process_launch.h"

#include <QProcess>
#include <QStringList>

namespace kestrune {

bool launchDetached(const std::vector<std::string>& command) {
    if (command.empty()) return false;
    QStringList arguments;
    for (std::size_t i = 1; i < command.size(); ++i) arguments << QString::fromStdString(command[i]);
    return QProcess::startDetached(QString::fromStdString(command.front()), arguments);
}

}  // namespace kestrune
