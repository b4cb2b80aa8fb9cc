#pragma once
// What the chat process tests share: a chat child's run set up beside the emoji and an IM
// world, and the reading of the trace it leaves.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

#include "testing/app/child_run.h"

namespace chat_process {

// The options of a chat child's run against `service`: in its program folder with the
// emoji beside it, the IM stand-in loading the world in the file `world` names (given the
// deployment folder, empty when it could not be had), the students' files served by the
// double.
inline child_run::Options ChatRunOptions(const kmvtest::ServiceDoubleProcess& service,
                                         std::function<QString(const QString& folder)> world) {
  child_run::Options options;
  options.inProgramFolder = true;
  options.prepare = [world = std::move(world)](const QString& folder, QProcessEnvironment* env) {
    if (!program_deployment::DeployEmoji(folder, QString(KMV_RES_DIR))) return false;
    const QString file = world(folder);
    if (file.isEmpty()) return false;
    const QProcessEnvironment imWorld = program_deployment::ImWorldEnvironment(file);
    for (const QString& key : imWorld.keys()) env->insert(key, imWorld.value(key));
    return true;
  };
  options.env.insert("KMV_CHAT_BASE_URL", QString::fromStdString(service.BaseUrl()));
  return options;
}

// The words after `prefix` on the first trace line that starts with it.
inline QString After(const QStringList& lines, const QString& prefix) {
  for (const QString& line : lines)
    if (line.startsWith(prefix)) return line.mid(prefix.size());
  return QString();
}

}  // namespace chat_process
