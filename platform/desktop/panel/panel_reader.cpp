#include "platform/desktop/panel/panel_reader.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

namespace kestrune {

FilePanelReader::FilePanelReader(std::function<std::optional<QColor>()> read, const QStringList& folders,
                                 QObject* parent)
    : PanelReader(parent), read_(std::move(read)), folders_(folders), watcher_(new QFileSystemWatcher(this)) {
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &FilePanelReader::reread);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &FilePanelReader::reread);
    watch();
    color_ = read_();
}

void FilePanelReader::watch() {
    // A folder made after the start (the desktop's first save) is followed from then on; its parent
    // says when it comes.
    for (const QString& folder : folders_) {
        if (folder.isEmpty()) continue;
        const QString watched = QDir(folder).exists() ? folder : QFileInfo(folder).path();
        if (QDir(watched).exists() && !watcher_->directories().contains(watched)) watcher_->addPath(watched);
    }
}

void FilePanelReader::reread() {
    watch();
    const auto next = read_();
    if (next == color_) return;
    color_ = next;
    emit changed();
}

}  // namespace kestrune
