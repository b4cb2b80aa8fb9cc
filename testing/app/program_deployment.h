#pragma once
// The program deployed in a folder of its own and pointed at the local service double,
// with the demo teacher's credentials in its environment: what the sign-in process test
// and the start-up benchmark run; the chat's emoji and IM world for the chat's.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "testing/service/launcher/service_launcher.h"

namespace program_deployment {

// Copies `program` into `folder` (ending in '/') as "kalmorvend_tea" beside the
// deployment's "all.pem" (the double's CA), "translations/qt_zh.qm" (`qmFile`) and a
// "res/setting.xml" whose hosts are the double. Returns the deployed program's path,
// empty with `error` set on failure.
inline QString Deploy(const QString& folder, const QString& program, const QString& qmFile,
                      const kmvtest::ServiceDoubleProcess& service, QString* error) {
  auto fail = [error](const QString& what) {
    if (error) *error = what;
    return QString();
  };
  const QString deployed = folder + "kalmorvend_tea";
  if (!QFile::copy(program, deployed)) return fail("cannot copy " + program);
  if (!QFile::copy(QString::fromStdString(service.CaFile()), folder + "all.pem"))
    return fail("cannot copy the CA file");
  if (!QDir().mkpath(folder + "res") || !QDir().mkpath(folder + "translations"))
    return fail("cannot make the program's folders");
  if (!QFile::copy(qmFile, folder + "translations/qt_zh.qm"))
    return fail("cannot copy " + qmFile);
  QFile setting(folder + "res/setting.xml");
  if (!setting.open(QIODevice::WriteOnly)) return fail("cannot write res/setting.xml");
  const QString base = QString::fromStdString(service.BaseUrl());
  setting.write(QString("<ProjectSetting><Using>t</Using><t>"
                        "<e Name=\"API_HOST\" Value=\"https://127.0.0.1\"/>"
                        "<e Name=\"API_PORT\" Value=\"%1\"/>"
                        "<e Name=\"API_SERVER_HOST\" Value=\"%2\"/>"
                        "<e Name=\"API_PPT_HOST\" Value=\"%2\"/>"
                        "<e Name=\"WEB_HOST\" Value=\"%2\"/>"
                        "<e Name=\"API_GEETEST_HOST\" Value=\"%2/files/captcha.html\"/>"
                        "<e Name=\"SOCKET_HOST\" Value=\"127.0.0.1:%3\"/>"
                        "</t></ProjectSetting>")
                    .arg(service.Port())
                    .arg(base)
                    .arg(service.SocketPort())
                    .toUtf8());
  if (!setting.flush()) return fail("cannot write res/setting.xml");
  return deployed;
}

// Copies the ring and board sounds (the .wav files of `audioDir`) into the deployment's
// "res/audio/", where the program plays them from. False when one could not be copied.
inline bool DeploySounds(const QString& folder, const QString& audioDir) {
  if (!QDir().mkpath(folder + "res/audio")) return false;
  const QStringList sounds = QDir(audioDir).entryList({"*.wav"}, QDir::Files);
  for (const QString& sound : sounds)
    if (!QFile::copy(audioDir + "/" + sound, folder + "res/audio/" + sound)) return false;
  return !sounds.isEmpty();
}

// Copies the chat's emoji ("emoji.xml" and the pictures of "emoji/" in `resDir`, the
// build's "res" folder) into the deployment's "res/", where the program reads them.
// False when something could not be copied.
inline bool DeployEmoji(const QString& folder, const QString& resDir) {
  if (!QDir().mkpath(folder + "res/emoji")) return false;
  if (!QFile::copy(resDir + "/emoji.xml", folder + "res/emoji.xml")) return false;
  const QStringList pictures = QDir(resDir + "/emoji").entryList(QDir::Files);
  for (const QString& picture : pictures)
    if (!QFile::copy(resDir + "/emoji/" + picture, folder + "res/emoji/" + picture)) return false;
  return !pictures.isEmpty();
}

// The environment that has the IM stand-in load the IM world of `worldFile` (the format
// of testing/service/fixtures/demo_im.json) at the teacher's IM login.
inline QProcessEnvironment ImWorldEnvironment(const QString& worldFile) {
  QProcessEnvironment env;
  env.insert("KMV_NIM_SIM_DEMO", worldFile);
  return env;
}

// Prepares the data folder (XDG_DATA_HOME, ending in '/') so that the program reads
// res/setting.xml: the settings store is Base64 of styled JSON, and "reading_setting"
// turns the reading on.
inline bool PrepareDataFolder(const QString& dataDir) {
  QDir().mkpath(dataDir + "Kalmorvend_tea");
  QFile file(dataDir + "Kalmorvend_tea/_global_setting_.dat");
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QByteArray written =
      QByteArray("{\n   \"reading_setting\" : \"true\"\n}\n").toBase64();
  return file.write(written) == written.size();
}

// The demo teacher's credentials and trust in the double's CA, for the program's
// environment.
inline QProcessEnvironment SignInEnvironment(const kmvtest::ServiceDoubleProcess& service) {
  const Json::Value demo = kmvtest::ServiceDoubleProcess::DemoTeacher();
  QProcessEnvironment env;
  env.insert("KMV_DEMO_MOBILE", QString::fromStdString(demo["mobile"].asString()));
  env.insert("KMV_DEMO_PASSWORD", QString::fromStdString(demo["password"].asString()));
  env.insert("KMV_EXTRA_CA_FILE", QString::fromStdString(service.CaFile()));
  return env;
}

}  // namespace program_deployment
