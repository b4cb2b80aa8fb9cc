#pragma once
#include <QObject>
#include <map>

class BaseWidget;

// Knows which page the teacher saw last: every BaseWidget enrols at construction, and,
// installed as the application's event filter, the manager makes the page that last got
// a show or activation event current. Never consumes an event. UI thread only.
class FormManager : public QObject {
  Q_OBJECT
 public:
  static FormManager* GetInstance();
  FormManager();
  ~FormManager() override;

  void RegisterForm(BaseWidget* page);
  BaseWidget* GetCurrentForm() const;
  void RefreshCurrentForm();

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UnregisterForm(BaseWidget* page);

  int currentId_ = 0;
  std::map<int, BaseWidget*> pagesById_;
  std::map<BaseWidget*, int> idsByPage_;
  int nextId_ = 0;
};
