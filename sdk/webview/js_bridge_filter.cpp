/*
 * Checks one page call by its name and copies on only what the rules for that name allow. The
 * outputs are cleared first, so a refusal leaves passed empty and gives a reason, while true with
 * a non-empty reason means that extra members were dropped. Length is checked before the JSON is
 * parsed, so an oversized text costs no parsing.
 */
#include "sdk/webview/js_bridge_filter.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
constexpr int kMaxArgs = 16 * 1024;
constexpr int kMaxValue = 1024;
// The manual editor's save state is a small decimal number; room for spaces and a sign.
constexpr int kMaxSaveState = 32;
constexpr int kLoggedPrefix = 64;
const char* const kKeys[] = {"geetest_challenge", "geetest_validate", "geetest_seccode"};

QString Prefix(const QString& text) {
  return text.size() <= kLoggedPrefix ? text : text.left(kLoggedPrefix) + "...";
}
}  // namespace

bool FilterJsCall(const QString& name, const QString& args, QString* passed, QString* reason) {
  passed->clear();
  reason->clear();
  if (name == QLatin1String("OnCloseGeetest")) return true;
  if (name == QLatin1String("postChessSave")) {
    if (args.size() > kMaxSaveState) {
      *reason = "save state of " + QString::number(args.size()) + " characters";
      return false;
    }
    *passed = args;
    return true;
  }
  if (name != QLatin1String("OnGetJiYanParam")) {
    *reason = "unknown call \"" + Prefix(name) + "\"";
    return false;
  }
  if (args.size() > kMaxArgs) {
    *reason = "result of " + QString::number(args.size()) + " characters";
    return false;
  }
  const QJsonDocument doc = QJsonDocument::fromJson(args.toUtf8());
  if (!doc.isObject()) {
    *reason = "result is not a JSON object: " + Prefix(args);
    return false;
  }
  const QJsonObject in = doc.object();
  QJsonObject out;
  for (const char* key : kKeys) {
    const QJsonValue v = in.value(QLatin1String(key));
    // A missing key yields an undefined value, which is not a string, so all three keys are
    // required. A value of 1024 characters passes, one of 1025 does not.
    if (!v.isString() || v.toString().size() > kMaxValue) {
      *reason = QString("result without a usable \"%1\"").arg(key);
      return false;
    }
    out.insert(QLatin1String(key), v.toString());
  }
  // The unknown members are only named: extra keys "a" and "b" give "ignored a, b".
  for (auto it = in.begin(); it != in.end(); ++it)
    if (!out.contains(it.key())) reason->append((reason->isEmpty() ? "ignored " : ", ") + Prefix(it.key()));
  *passed = QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
  return true;
}
