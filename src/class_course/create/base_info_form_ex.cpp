/*
 * Builds and runs the basic-information step of course creation: name, lesson count, price,
 * student and age ranges, and description. The constructor lays out the rows, then prepares the
 * combo boxes, then connects the change slots. ApplyConfig sets limits and choices from the
 * server's configuration and should run before LoadDraft, which fills the fields from a saved
 * draft. Edits update the counters and the unit price and report validity. IsValid is the quick
 * test for blanks, Validate the full check with messages, and CommitToDraft writes the fields back
 * through ClassCourseCreationManager. Prices are yuan on screen and fen in the draft and the
 * configuration.
 */
#include "class_course/create/base_info_form_ex.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTextCursor>
#include <QVBoxLayout>

#include "class_course/create/class_course_creation_manager.h"
#include "class_course/create/class_course_formatting.h"
#include "class_course/create/class_course_page_util.h"
#include "class_course/create/class_course_schedule.h"
#include "class_course/create/combo_box_ex.h"

using namespace class_course_ui;

namespace {

// Caps the text while it is typed and is the total shown in the counter afterwards. Validate
// checks the length against descMin and descMax from the configuration instead.
constexpr int kBriefLimit = 300;
const char kRowLabelStyle[] = "QLabel{font-family:'Microsoft YaHei';font-size:14px;color:#222222;}";
// Bare declarations without a selector: the line edits take them as they are, while the
// description editor wraps them in its own QPlainTextEdit{} block.
const char kEditStyle[] =
    "background-color:#F7F7F7;border:none;font-family:'Microsoft YaHei';font-size:12px;"
    "color:#666666;";

// Keeps the order of the numbers, so the combo boxes list them as the configuration does. The
// chosen text is turned back into a number with ToInt in Validate and CommitToDraft.
QStringList NumberTexts(const std::vector<int32_t>& numbers) {
  QStringList texts;
  for (int32_t n : numbers) texts << QString::number(n);
  return texts;
}

}  // namespace

StepPageBaseForm* NewBaseInfoForm(QWidget* parent) { return new BaseInfoFormEx(parent); }

BaseInfoFormEx::BaseInfoFormEx(QWidget* parent) : StepPageBaseForm(parent) {
  setObjectName(QStringLiteral("BaseInfoForm"));
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  auto* main = new QFrame(this);
  main->setObjectName(QStringLiteral("frame_main"));
  // The selector names this one frame. A plain QFrame rule would also paint the labels inside it,
  // because QLabel derives from QFrame.
  main->setStyleSheet(QStringLiteral("QFrame#frame_main{background-color:#FFFFFF;}"));
  page->addWidget(main);
  auto* column = new QVBoxLayout(main);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  QLabel* title = MakeLabel(QString::fromUtf8("基本信息"), "label_title",
                            QStringLiteral("QLabel{font-family:'Microsoft YaHei';font-size:20px;"
                                           "color:#222222;font-weight:600;}"),
                            main);
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  column->addWidget(MakeSpacer("frame_sapce_top", 24, main));
  auto* rows = new QVBoxLayout();
  rows->setContentsMargins(40, 0, 0, 0);
  rows->setSpacing(0);
  column->addLayout(rows);
  column->addStretch(1);

  const QString rowStyle = QString::fromLatin1(kRowLabelStyle);
  // Starts a row with its caption and adds it to the page at once; the caller appends the fields
  // and ends with a stretch that keeps them to the left. The lambda captures locals by reference,
  // so it must not outlive the constructor.
  auto newRow = [&](const char* label) {
    auto* row = new QHBoxLayout();
    row->setSpacing(19);
    row->addWidget(MakeLabel(QString::fromUtf8(label), "", rowStyle, main));
    rows->addLayout(row);
    return row;
  };
  auto newCombo = [main](const char* name) {
    auto* combo = new ComboBoxEx(main);
    combo->setObjectName(QString::fromLatin1(name));
    return combo;
  };
  auto unit = [&](const char* text) { return MakeLabel(QString::fromUtf8(text), "", rowStyle, main); };
  auto dash = [main](const char* name) {
    auto* line = new QFrame(main);
    line->setObjectName(QString::fromLatin1(name));
    line->setFixedSize(12, 2);
    line->setStyleSheet(QStringLiteral("background-color:#ECECEC;"));
    return line;
  };

  // 1. Name, with its counter inside the box.
  QHBoxLayout* row = newRow("班课名称");
  // The limit of 10 and the "0/10" below hold only until ApplyConfig replaces both with titleMax.
  lineEdit_name = new QLineEdit(main);
  lineEdit_name->setObjectName(QStringLiteral("lineEdit_name"));
  lineEdit_name->setPlaceholderText(QString::fromUtf8("请填写班课名称"));
  lineEdit_name->setMaxLength(10);
  lineEdit_name->setStyleSheet(QString::fromLatin1(kEditStyle));
  QFrame* nameBox = MakeInputBox("frame_name_editor", 300, 30, lineEdit_name, main);
  label_name_char_count = MakeLabel(QStringLiteral("0/10"), "label_name_char_count",
                                    QStringLiteral("QLabel{font-size:8px;color:#AAAAAA;}"), nameBox);
  label_name_char_count->setAlignment(Qt::AlignRight | Qt::AlignBottom);
  nameBox->layout()->setContentsMargins(7, 0, 3, 1);
  nameBox->layout()->addWidget(label_name_char_count);
  row->addWidget(nameBox);
  label_err_class_name = MakeErrorLabel(QString::fromUtf8("*不可为空"), "label_err_class_name", main);
  row->addWidget(label_err_class_name);
  row->addStretch(1);
  rows->addWidget(MakeSpacer("frame_sapce_0", 24, main));

  // 2. Number of lessons.
  row = newRow("班课总数");
  combo_class_count = newCombo("combo_class_count");
  row->addWidget(MakeInputBox("frame_class_count", 70, 30, combo_class_count, main));
  row->addWidget(unit("节"));
  label_err_class_count = MakeErrorLabel(QString::fromUtf8("*不可为空"), "label_err_class_count", main);
  row->addWidget(label_err_class_count);
  row->addStretch(1);
  rows->addWidget(MakeSpacer("frame_sapce_1", 24, main));

  // 3. Price in yuan, the price of one lesson beside it.
  row = newRow("课程价格");
  lineEdit_price = new QLineEdit(main);
  lineEdit_price->setObjectName(QStringLiteral("lineEdit_price"));
  lineEdit_price->setMaxLength(10);
  lineEdit_price->setStyleSheet(QString::fromLatin1(kEditStyle));
  QFrame* priceBox = MakeInputBox("frame_price_editor", 70, 30, lineEdit_price, main);
  priceBox->layout()->setContentsMargins(7, 0, 3, 0);
  row->addWidget(priceBox);
  row->addWidget(unit("元"));
  label_unit_price = MakeLabel(QString::fromUtf8("（每节班课售价0元/节）"), "label_unit_price",
                               QStringLiteral("QLabel{font-size:12px;color:#FF8000;}"), main);
  // The text grows and shrinks with the price; within this width it does so without pushing the
  // error label beside it around.
  label_unit_price->setMinimumWidth(240);
  row->addWidget(label_unit_price);
  label_err_price = MakeErrorLabel(QString::fromUtf8("*不可为空"), "label_err_price", main);
  row->addWidget(label_err_price);
  row->addStretch(1);
  rows->addWidget(MakeSpacer("frame_sapce_2", 24, main));

  // 4. Students, with the note on cancelled courses.
  row = newRow("班课人数");
  combo_people_min = newCombo("combo_people_min");
  combo_people_max = newCombo("combo_people_max");
  row->addWidget(MakeInputBox("frame_people_min", 70, 30, combo_people_min, main));
  row->addWidget(dash("frame_people_dash"));
  row->addWidget(MakeInputBox("frame_people_max", 70, 30, combo_people_max, main));
  row->addWidget(unit("人"));
  // Validate only shows or hides this label and the age one, so the text given here is the one the
  // user sees. The other error labels get their text anew at each check that shows errors.
  label_err_people_count =
      MakeErrorLabel(QString::fromUtf8("*最低人数必须小于最高人数"), "label_err_people_count", main);
  row->addWidget(label_err_people_count);
  row->addStretch(1);
  QLabel* note = MakeLabel(QString::fromUtf8("注 :  学员人数低于最低开课人数，在开课前一周内可以取消班课；\n"
                                             "       如果班课开课前10分钟报名人数低于2人则班课自动取消。"),
                           "label_4", QStringLiteral("QLabel{font-size:10px;color:#CCCCCC;}"), main);
  auto* noteRow = new QHBoxLayout();
  noteRow->setContentsMargins(75, 6, 0, 0);
  noteRow->addWidget(note);
  rows->addLayout(noteRow);
  rows->addWidget(MakeSpacer("frame_sapce_3", 20, main));

  // 5. Ages.
  row = newRow("适合年龄");
  combo_age_min = newCombo("combo_age_min");
  combo_age_max = newCombo("combo_age_max");
  row->addWidget(MakeInputBox("frame_age_min", 70, 30, combo_age_min, main));
  row->addWidget(dash("frame_age_dash"));
  row->addWidget(MakeInputBox("frame_age_max", 70, 30, combo_age_max, main));
  row->addWidget(unit("岁"));
  label_err_age = MakeErrorLabel(QString::fromUtf8("*最小年龄必须小于最大年龄"), "label_err_age", main);
  row->addWidget(label_err_age);
  row->addStretch(1);
  rows->addWidget(MakeSpacer("frame_sapce_4", 24, main));

  // 6. Description, its counter under the text, its warning under the box.
  row = newRow("班课简介");
  row->setAlignment(Qt::AlignTop);
  textEdit_brief = new QPlainTextEdit(main);
  textEdit_brief->setObjectName(QStringLiteral("textEdit_brief"));
  textEdit_brief->setPlaceholderText(QString::fromUtf8("请填写班课简介"));
  textEdit_brief->setStyleSheet(QStringLiteral("QPlainTextEdit{") + kEditStyle + "}");
  auto* brief = new QFrame(main);
  brief->setObjectName(QStringLiteral("frame_brief"));
  brief->setStyleSheet(QStringLiteral("QFrame#frame_brief{background-color:#F7F7F7;}"));
  brief->setFixedWidth(500);
  auto* briefColumn = new QVBoxLayout(brief);
  briefColumn->setContentsMargins(4, 4, 4, 2);
  briefColumn->setSpacing(0);
  briefColumn->addWidget(textEdit_brief);
  label_brief_char_count = MakeLabel(QStringLiteral("0/300"), "label_brief_char_count",
                                     QStringLiteral("QLabel{font-size:8px;color:#AAAAAA;}"), brief);
  label_brief_char_count->setAlignment(Qt::AlignRight | Qt::AlignBottom);
  briefColumn->addWidget(label_brief_char_count);
  // The fixed height belongs to this wrapper, and the error label is added below it, so showing
  // the warning does not squeeze the text box.
  auto* wrapper = new QFrame(main);
  wrapper->setObjectName(QStringLiteral("frame_brief_wrapper"));
  wrapper->setFixedHeight(90);
  auto* wrapperLayout = new QVBoxLayout(wrapper);
  wrapperLayout->setContentsMargins(0, 0, 0, 0);
  wrapperLayout->addWidget(brief);
  auto* briefAndError = new QVBoxLayout();
  briefAndError->setSpacing(4);
  briefAndError->addWidget(wrapper);
  label_err_desc = MakeErrorLabel(QString::fromUtf8("*不可为空↑"), "label_err_desc", main);
  briefAndError->addWidget(label_err_desc);
  row->addLayout(briefAndError);
  row->addStretch(1);

  // Init finds the combo boxes by searching the children, so it must follow the layout code.
  // Connecting last keeps signals raised during the setup away from the slots.
  Init();
  InitConnections();
}

void BaseInfoFormEx::Init() {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  for (ComboBoxEx* combo : findChildren<ComboBoxEx*>()) combo->Init();
}

void BaseInfoFormEx::InitConnections() {
  connect(lineEdit_name, &QLineEdit::textChanged, this, &BaseInfoFormEx::SlotNameTextChanged);
  // The lesson count and the price share one slot, because the price of a lesson depends on both.
  connect(combo_class_count, &QComboBox::currentTextChanged, this,
          &BaseInfoFormEx::SlotClassCountChanged);
  connect(lineEdit_price, &QLineEdit::textChanged, this, &BaseInfoFormEx::SlotClassCountChanged);
  connect(textEdit_brief, &QPlainTextEdit::textChanged, this, &BaseInfoFormEx::SlotBriefTextChanged);
  // These four only affect validity; no counter or price is derived from them.
  for (ComboBoxEx* combo : {combo_people_min, combo_people_max, combo_age_min, combo_age_max})
    connect(combo, &QComboBox::currentTextChanged, this, &BaseInfoFormEx::SlotUITextChanged);
}

// Call before LoadDraft: setText cuts at the current maximum length, so with the initial limit of
// 10 a 15-character title would lose 5 characters even where titleMax is 20.
void BaseInfoFormEx::ApplyConfig(const ClassCourseCreationConfig& config) {
  // At least 1, so that a titleMax of 0 does not leave a field that accepts nothing.
  lineEdit_name->setMaxLength(std::max(1, static_cast<int>(config.titleMax)));
  // Written by hand because changing the maximum length of an empty field raises no textChanged,
  // and the counter would go on showing the old limit.
  label_name_char_count->setText(QStringLiteral("0/%1").arg(config.titleMax));
  combo_class_count->SetItems(NumberTexts(config.totalRange));
  // Lets the user type as many digits as the highest price in yuan has. With 1000000 fen (10000
  // yuan), 1000000 / 1000 = 1000 has 4 digits, and the leading [1-9] adds one, so 1 to 5 digits
  // fit. A leading zero or a decimal point cannot be typed. 99999 still gets through here;
  // Validate compares the amount itself.
  const int digits = QString::number(config.totalAmountMax / 1000).size();
  lineEdit_price->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("^(([1-9]\\d{0,%1}))$").arg(digits)), lineEdit_price));
  lineEdit_price->setPlaceholderText(QStringLiteral("%1-%2").arg(
      FormatFenAmount(config.totalAmountMin), FormatFenAmount(config.totalAmountMax)));
  combo_people_min->SetItems(NumberTexts(config.numRange));
  combo_people_max->SetItems(NumberTexts(config.numRange));
  combo_age_min->SetItems(NumberTexts(config.ageRange));
  combo_age_max->SetItems(NumberTexts(config.ageRange));
  label_brief_char_count->setText(QStringLiteral("0/%1").arg(config.descMax));
}

void BaseInfoFormEx::LoadDraft(const ClassCourseCreationCache& draft) {
  // Each setter below can raise a change signal whose slot calls ReportValidity. The flag stays
  // down while the form is half filled, and one report follows when all fields are in place. An
  // early return added in between would leave it down.
  reportValidity = false;
  lineEdit_name->setText(QString::fromStdWString(draft.title));
  combo_class_count->SelectText(QString::number(draft.countTotal));
  QString price;
  // Whole yuan are shown without decimals and the rest with two: 12000 fen reads "120", 12305
  // reads "123.05". An amount of 0 leaves the field empty, so that the placeholder with the
  // allowed range shows.
  if (draft.totalAmount != 0 && draft.totalAmount % 100 != 0)
    price = QString::asprintf("%d.%02d", draft.totalAmount / 100, std::abs(draft.totalAmount % 100));
  else if (draft.totalAmount != 0)
    price = QString::number(draft.totalAmount / 100);
  lineEdit_price->setText(price);
  combo_people_min->SelectText(QString::number(draft.minNum));
  combo_people_max->SelectText(QString::number(draft.maxNum));
  combo_age_min->SelectText(QString::number(draft.minAge));
  combo_age_max->SelectText(QString::number(draft.maxAge));
  textEdit_brief->setPlainText(QString::fromStdWString(draft.desc));
  reportValidity = true;
  ReportValidity();
}

int BaseInfoFormEx::PriceTextToFen(const QString& text) {
  const int point = text.indexOf(QLatin1Char('.'));
  // Without a point the text is whole yuan: "120" gives 12000 fen. Integer arithmetic keeps the
  // amount free of rounding.
  if (point < 0) return ToInt(text) * 100;
  return ToInt(text.left(point)) * 100 + ToInt(text.mid(point + 1));
}

bool BaseInfoFormEx::CommitToDraft() {
  ClassCourseCreationManager* manager = ClassCourseCreationManager::GetInstance();
  // Starts from the manager's present draft and overwrites only this step's fields, so what the
  // other steps entered is kept. Nothing is checked here; run Validate first.
  ClassCourseCreationCache draft = manager->GetCreationCache();
  draft.title = lineEdit_name->text().toStdWString();
  draft.countTotal = ToInt(combo_class_count->currentText());
  draft.totalAmount = PriceTextToFen(lineEdit_price->text());
  draft.minNum = ToInt(combo_people_min->currentText());
  draft.maxNum = ToInt(combo_people_max->currentText());
  draft.minAge = ToInt(combo_age_min->currentText());
  draft.maxAge = ToInt(combo_age_max->currentText());
  draft.desc = textEdit_brief->toPlainText().toStdWString();
  // The step constant tells the manager which part of the draft this form has changed. Its answer
  // is returned as it is, so false means the draft was not taken.
  return manager->UpdateCreationDraft(draft, kCreationStepBaseInfo);
}

bool BaseInfoFormEx::Validate(bool showErrors) {
  ClassCourseCreationManager* manager = ClassCourseCreationManager::GetInstance();
  // Without the configuration there are no limits to check against, so the form counts as invalid
  // and no label is touched.
  if (!manager->HasCreationConfig()) return false;
  const ClassCourseCreationConfig config = manager->GetCreationConfig();
  // An empty text hides the label. With showErrors false the labels stay as they are, including
  // any error already on view, so a silent check never changes the page.
  auto show = [showErrors](QLabel* label, const QString& text, bool setText) {
    if (!showErrors) return;
    if (setText) label->setText(text);
    label->setVisible(!text.isEmpty());
  };
  // Every check runs even after one has failed, so the user sees all the errors at once.
  bool ok = true;

  // Counts UTF-16 units and includes blanks at either end: " ab " has length 4, though the test
  // for an all-blank name looks at the trimmed text.
  const int nameLength = lineEdit_name->text().size();
  QString message;
  // A name of blanks alone names nothing (its lessons would read "  01").
  if (lineEdit_name->text().trimmed().isEmpty())
    message = QString::fromUtf8("*不可为空");
  else if (nameLength < config.titleMin || nameLength > config.titleMax)
    message = nameLength == 0 ? QString::fromUtf8("*不可为空")
                              : QString::fromUtf8("字数必须在%1-%2之间").arg(config.titleMin).arg(config.titleMax);
  ok = ok && message.isEmpty();
  show(label_err_class_name, message, true);

  // A course without lessons cannot be created: say so here, not at the last step.
  const QString countText = combo_class_count->currentText();
  // `message` is shared by several checks and must be cleared before each, or the error of the
  // previous field would show up under this one.
  message.clear();
  if (countText.isEmpty())
    message = QString::fromUtf8("*不可为空");
  else if (ToInt(countText) < 1)
    message = QString::fromUtf8("*至少一节课");
  else if (ToInt(countText) > class_course_schedule::kMaxLessons)
    // More than the time step can lay out: it would find no day for them.
    message = QString::fromUtf8("*最多%1节课").arg(class_course_schedule::kMaxLessons);
  ok = ok && message.isEmpty();
  show(label_err_class_count, message, true);

  message.clear();
  const QString priceText = lineEdit_price->text();
  if (priceText.isEmpty()) {
    message = QString::fromUtf8("*不可为空");
  } else {
    // The field holds yuan and the limits are fen: "120" is compared as 12000. Both ends of the
    // range are allowed.
    const double fen = priceText.toDouble() * 100;
    if (fen < config.totalAmountMin || fen > config.totalAmountMax)
      message = QString::fromUtf8("价格必须在%1-%2之间")
                    .arg(FormatFenAmount(config.totalAmountMin), FormatFenAmount(config.totalAmountMax));
  }
  ok = ok && message.isEmpty();
  show(label_err_price, message, true);

  // Equal values fail too: 5 to 5 is refused, 5 to 6 passes. The label's own text is handed to
  // `show` only as a sign that it should be visible.
  const bool peopleWrong =
      ToInt(combo_people_min->currentText()) >= ToInt(combo_people_max->currentText());
  ok = ok && !peopleWrong;
  show(label_err_people_count, peopleWrong ? label_err_people_count->text() : QString(), false);

  const bool ageWrong = ToInt(combo_age_min->currentText()) >= ToInt(combo_age_max->currentText());
  ok = ok && !ageWrong;
  show(label_err_age, ageWrong ? label_err_age->text() : QString(), false);

  // With descMin at 0 an empty description passes; with a higher minimum it gets the message for
  // empty text rather than the one giving the range.
  const int descLength = textEdit_brief->toPlainText().size();
  message.clear();
  if (descLength < config.descMin || descLength > config.descMax)
    message = descLength == 0 ? QString::fromUtf8("*不可为空↑")
                              : QString::fromUtf8("字数必须在%1-%2之间↑").arg(config.descMin).arg(config.descMax);
  ok = ok && message.isEmpty();
  show(label_err_desc, message, true);
  return ok;
}

// Looks only for blanks. Limits and the order of minimum and maximum are left to Validate, so ages
// 8 to 3 pass here and fail there.
bool BaseInfoFormEx::IsValid() {
  return !lineEdit_name->text().isEmpty() && !lineEdit_price->text().isEmpty() &&
         !combo_class_count->currentText().isEmpty() &&
         !combo_people_min->currentText().isEmpty() &&
         !combo_people_max->currentText().isEmpty() && !combo_age_min->currentText().isEmpty() &&
         !combo_age_max->currentText().isEmpty() && !textEdit_brief->toPlainText().isEmpty();
}

void BaseInfoFormEx::SlotNameTextChanged(const QString& text) {
  // Takes the total from the field's own limit, so the counter follows whatever ApplyConfig has
  // set.
  label_name_char_count->setText(QStringLiteral("%1/%2").arg(text.size()).arg(lineEdit_name->maxLength()));
  ReportValidity();
}

void BaseInfoFormEx::UpdateUnitPrice() {
  const int count = ToInt(combo_class_count->currentText());
  const double price = lineEdit_price->text().toDouble();
  // Guards the division. With no lesson count chosen the label keeps its last text; 100 yuan over
  // 8 lessons shows 12.50.
  if (count > 0)
    label_unit_price->setText(QString::asprintf("（每节班课售价%.2f元/节）", price / count));
}

void BaseInfoFormEx::SlotClassCountChanged(const QString&) {
  UpdateUnitPrice();
  ReportValidity();
}

void BaseInfoFormEx::SlotPriceChanged(const QString&) {
  UpdateUnitPrice();
  ReportValidity();
}

void BaseInfoFormEx::SlotBriefTextChanged() {
  const QString text = textEdit_brief->toPlainText();
  // Pasted text can pass the limit in one go. setPlainText raises textChanged, so a nested run of
  // this slot sees the cut text, updates the counter and reports validity before the call returns.
  // CutUtf16 must therefore return no more than kBriefLimit units, or the slot would call itself
  // without end.
  if (text.size() > kBriefLimit) {
    // Never keep more than the limit, and never split a surrogate pair doing it.
    textEdit_brief->setPlainText(class_course_schedule::CutUtf16(text, kBriefLimit));
    // setPlainText puts the cursor at the start; without this the user's next character would land
    // in front of the text.
    textEdit_brief->moveCursor(QTextCursor::End);
    return;  // the replacement runs this slot again
  }
  label_brief_char_count->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kBriefLimit));
  ReportValidity();
}

void BaseInfoFormEx::SlotUITextChanged(const QString&) { ReportValidity(); }
