// What start-up connects through InstallLessonHooks: the save-manual dialog's tiles come
// from the manual library and the lesson forms, the chess record list shows the lesson
// forms' tiles, the price dialog reaches the course API and the tool bar opens the
// library's load dialog on its host.
#include <gtest/gtest.h>
#include <json/json.h>

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <vector>

#include "app/command_store_setup.h"
#include "app/lesson_hooks.h"
#include "command/command_manager.h"
#include "common/global_setting.h"
#include "common/meta_types.h"
#include "game/board_record_hooks.h"
#include "game/chess_board.h"
#include "lesson/forms/change_price_form.h"
#include "lesson/forms/chess_board_record_list_item_form_ex.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "lesson/forms/return_button_form.h"
#include "manual/chess_manual_resource_cache.h"
#include "manual/ui/base_file_form.h"
#include "manual/ui/chess_manual_load_form_ex.h"
#include "records/ui/board_record_windows.h"
#include "records/ui/chess_board_record_list_form_ex.h"
#include "records/ui/save_chess_manual_dialog.h"
#include "support/service_suite.h"
#include "ui/flow_layout.h"
#include "ui/s_toast.h"
#include "ui/window_registry.h"

namespace {

// Sets the hooks up as start-up does and takes them down again, so the other tests of
// this binary see the state they expect.
void InstallHooks(BoardRecordHooks* saved) {
  RegisterMetaTypes();
  *saved = GetBoardRecordHooks();
  InstallLessonHooks();
}

void RemoveHooks(const BoardRecordHooks& saved) {
  SaveChessManualDialog::SetTileHooks({});
  ChessBoardRecordListFormEx::SetTileHooks({});
  SetChangePriceRequest(nullptr);
  SetManualLoadDialogOpener(nullptr);
  SetBoardRecordHooks(saved);
}

class LessonHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallHooks(&saved_);
    ChessManualResourceCache::GetInstance()->Clear();
  }
  void TearDown() override {
    CloseChessBoardRecordListWindow();
    ChessManualResourceCache::GetInstance()->Clear();
    CommandManager::GetInstance()->Reset();
    RemoveHooks(saved_);
  }

  BoardRecordHooks saved_;
};

BaseFileInfo Folder(int64_t id, int64_t parent, const wchar_t* title) {
  BaseFileInfo info;
  info.id = id;
  info.parentId = parent;
  info.resType = 0;
  info.title = title;
  return info;
}

std::vector<QWidget*> GridWidgets(const SaveChessManualDialog& dialog) {
  std::vector<QWidget*> widgets;
  for (int i = 0; i < dialog.grid()->count(); ++i)
    if (QWidget* w = dialog.grid()->itemAt(i)->widget()) widgets.push_back(w);
  return widgets;
}

TEST_F(LessonHooksTest, SaveDialogUsesTheLibraryTilesAndTheReturnButton) {
  ChessManualResourceCache::GetInstance()->PutResource(Folder(7, 0, L"开局"));
  ChessManualResourceCache::GetInstance()->PutResource(Folder(8, 0, L"残局"));
  ChessManualResourceCache::GetInstance()->PutResource(Folder(9, 7, L"中局"));
  SaveChessManualDialog dialog([](const std::wstring&, int64_t, bool) {});
  dialog.show();

  // The cached folders of the top folder, as the library's folder tiles.
  std::vector<QWidget*> tiles = GridWidgets(dialog);
  ASSERT_EQ(tiles.size(), 2u);
  std::vector<BaseFileForm*> folders;
  for (QWidget* tile : tiles) {
    auto* form = qobject_cast<BaseFileForm*>(tile);
    ASSERT_NE(form, nullptr) << tile->metaObject()->className();
    folders.push_back(form);
  }
  EXPECT_EQ(dialog.ShownIds(), (std::set<int64_t>{7, 8}));
  auto* back = qobject_cast<ReturnButtonForm*>(dialog.returnTile());
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->isVisible());

  // A press on a tile marks it; the others get their normal look back.
  BaseFileForm* seven = folders[0]->GetFileId() == 7 ? folders[0] : folders[1];
  BaseFileForm* eight = seven == folders[0] ? folders[1] : folders[0];
  eight->ShowSelectedStyle();
  QTest::mousePress(seven->iconFrame(), Qt::LeftButton);
  EXPECT_FALSE(eight->IsSelected());

  // A double click on the folder's icon opens it; the return tile leads the grid.
  QTest::mouseDClick(seven->iconFrame(), Qt::LeftButton);
  EXPECT_EQ(dialog.CurrentFolder(), 7);
  tiles = GridWidgets(dialog);
  ASSERT_EQ(tiles.size(), 2u);
  EXPECT_EQ(tiles[0], back);
  EXPECT_TRUE(back->isVisible());
  ASSERT_NE(qobject_cast<BaseFileForm*>(tiles[1]), nullptr);
  EXPECT_EQ(qobject_cast<BaseFileForm*>(tiles[1])->GetFileId(), 9);

  // A press inside the return tile's frame goes back up.
  QTest::mousePress(back->dashed_frame(), Qt::LeftButton,
                    Qt::NoModifier, back->dashed_frame()->rect().center());
  EXPECT_EQ(dialog.CurrentFolder(), 0);
  EXPECT_FALSE(back->isVisible());
  EXPECT_EQ(dialog.ShownIds(), (std::set<int64_t>{7, 8}));
}

ChessCmdInfoVector Game(int column) {
  ChessCmdInfo command;
  command.code = 46;
  command.points.push_back(ChessInfo{15, column, 0});
  ChessCmdInfoVector game;
  game.cmds.push_back(command);
  return game;
}

bool IsSelectedStyle(const ChessBoardRecordListItemFormEx* item) {
  return item->title()->styleSheet().contains(QStringLiteral("color:#ffffff"));
}

TEST_F(LessonHooksTest, ChessRecordListShowsTheLessonTiles) {
  ASSERT_TRUE(GetBoardRecordHooks().show_chess_record_list_window);
  const std::vector<ChessCmdInfoVector> games = {Game(1), Game(2), Game(3), Game(4)};
  GetBoardRecordHooks().show_chess_record_list_window(games);

  auto* window = dynamic_cast<ChessBoardRecordListWindow*>(WindowRegistry::GetInstance()->GetWindow(
      kChessBoardRecordListWindowName, kChessBoardRecordListWindowName));
  ASSERT_NE(window, nullptr);
  auto* list = qobject_cast<ChessBoardRecordListFormEx*>(window->form());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->items().size(), games.size());
  std::vector<ChessBoardRecordListItemFormEx*> items;
  for (size_t i = 0; i < list->items().size(); ++i) {
    auto* item = qobject_cast<ChessBoardRecordListItemFormEx*>(list->items()[i]);
    ASSERT_NE(item, nullptr) << i;
    items.push_back(item);
    EXPECT_EQ(item->item_index(), static_cast<int>(i));
    // The board names its game, for whoever opens the record from it.
    EXPECT_EQ(item->board()->recordBoardIndex(), static_cast<int>(i));
    EXPECT_EQ(item->title()->text(), QStringLiteral("第%1局").arg(i + 1));
    EXPECT_EQ(item->commands().cmds.size(), 1u);
    EXPECT_EQ(item->commands().cmds[0].points[0].x, games[i].cmds[0].points[0].x);
  }
  EXPECT_TRUE(IsSelectedStyle(items[0]));
  EXPECT_FALSE(IsSelectedStyle(items[1]));

  list->OnClickNext();
  EXPECT_EQ(list->currentIndex(), 1);
  EXPECT_FALSE(IsSelectedStyle(items[0]));
  EXPECT_TRUE(IsSelectedStyle(items[1]));
}

TEST_F(LessonHooksTest, ToolBarOpensTheLoadDialogCentredOnItsHost) {
  CommandManager::GetInstance()->Reset();
  CommandManager::GetInstance()->SetPeerExchangeVersion(14);
  QWidget host;
  host.setGeometry(120, 80, 900, 700);
  auto* bar = new ClassOnlineToolBarFormEx(1048, true, &host);
  bar->setGeometry(0, 0, 120, 680);
  host.show();

  auto openDialogs = [] {
    std::vector<ChessManualLoadFormEx*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<ChessManualLoadFormEx*>(w))
        if (d->isVisible()) found.push_back(d);
    return found;
  };
  ASSERT_TRUE(openDialogs().empty());
  QTest::mouseClick(bar->tool_group()->button(14), Qt::LeftButton);

  const std::vector<ChessManualLoadFormEx*> dialogs = openDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  QPointer<ChessManualLoadFormEx> dialog = dialogs[0];
  const QPoint hostCentre = host.mapToGlobal(host.rect().center());
  EXPECT_LE((dialog->geometry().center() - hostCentre).manhattanLength(), 2)
      << dialog->geometry().center().x() << "," << dialog->geometry().center().y();
  dialog->close();
  // It deletes itself on close.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog.isNull());
}

// The command version start-up leaves in the settings decides what the tool bar offers;
// one that does not read as a number keeps the version this client speaks, so that a
// damaged settings file does not make every manual "unsupported".
TEST_F(LessonHooksTest, AnUnreadableCommandVersionKeepsTheClientsOwn) {
  struct Row {
    const char* stored;
    bool opens;
  };
  const Row rows[] = {{"14", true}, {"abc", true}, {"", true}, {"11", false}};
  const std::string kept = GetGlobalSettingValue(GetGlobalSetting(), kSettingCmdVersion);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stored);
    QWidget host;
    host.setGeometry(120, 80, 900, 700);
    auto* bar = new ClassOnlineToolBarFormEx(1048, true, &host);
    bar->setGeometry(0, 0, 120, 680);
    host.show();
    SetGlobalSettingValue(GetGlobalSetting(), kSettingCmdVersion, row.stored);
    InstallCommandStoreServices();
    CommandManager::GetInstance()->Reset();
    // The room's members speak the version of this client.
    CommandManager::GetInstance()->SetPeerExchangeVersion(14);
    SToast::Instance()->setMessageVDuration(QString(), 0);
    QTest::mouseClick(bar->tool_group()->button(14), Qt::LeftButton);
    ChessManualLoadFormEx* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<ChessManualLoadFormEx*>(w))
        if (d->isVisible()) dialog = d;
    EXPECT_EQ(dialog != nullptr, row.opens);
    EXPECT_EQ(SToast::Instance()->message() == QStringLiteral("很抱歉，对方使用的版本不支持该功能!"),
              !row.opens);
    if (dialog) {
      dialog->close();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  SetGlobalSettingValue(GetGlobalSetting(), kSettingCmdVersion, kept);
  CommandManager::GetInstance()->SetLocalCommandVersion(14);
}

class LessonHooksPriceTest : public testenv::ServiceDoubleSuite {
 protected:
  void SetUp() override {
    testenv::ServiceDoubleSuite::SetUp();
    PointClientAtServiceAsDemoTeacher();
    InstallHooks(&saved_);
  }
  void TearDown() override {
    RemoveHooks(saved_);
    SetApiHeaderValues({});
  }

  BoardRecordHooks saved_;
};

TEST_F(LessonHooksPriceTest, PriceDialogReachesThePriceEndpoint) {
  std::vector<QString> accepted;
  QPointer<ChangePriceForm> form =
      ShowChangePriceForm(1001, 2.0, [&](QString price) { accepted.push_back(price); }, nullptr);
  ASSERT_FALSE(form.isNull());
  QSignalSpy succeeded(form.data(), &ChangePriceForm::SignalChangeSuc);
  form->price_edit()->setText(QStringLiteral("2.5"));
  form->SlotClickChangePrice();
  ASSERT_TRUE(succeeded.count() > 0 || succeeded.wait(20000));
  // The queued success has reached the dialog's slot.
  QApplication::processEvents();
  EXPECT_EQ(accepted, (std::vector<QString>{QStringLiteral("2.5")}));

  const Json::Value prices = FetchJson("/__test/prices");
  EXPECT_EQ(prices.size(), 1u);
  EXPECT_EQ(prices["1001"].asString(), "2.5");
  const Json::Value requests = Service().Requests("/im/external/tea-stu/price");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["method"].asString(), "PUT");
  if (form) form->close();
}

}  // namespace
