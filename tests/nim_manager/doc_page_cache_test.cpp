// The document manager's page cache: cached pages, one download for every request of a
// page, failed downloads and copies, the checks and deletions, and document ids that
// must never become folder names.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <climits>
#include <string>
#include <tuple>
#include <vector>

#include "base/file_util.h"
#include "doc_manager_fixture.h"

namespace {

using nimdoc::DocManagerTest;
using nimtest::Results;
using nimtest::Sim;

using Answer = std::tuple<int, std::string, std::string, std::string>;
using Check = std::pair<bool, int32_t>;

QString Q(const std::wstring& path) { return QString::fromStdWString(path); }

std::string ReadAll(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<none>");
}

void Touch(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

class DocPageCacheTest : public DocManagerTest {
 protected:
  nim_comp::DocPageDownloadCb Collect(Results<Answer>& into) {
    return [&into](nim::NIMResCode code, const std::string& path, const std::string& call,
                   const std::string& res) {
      into.Add(Answer{code, path, call, res});
    };
  }
  Check CheckPages(const nim::DocTransInfo& info, int32_t quality, int32_t page) {
    Results<Check> answers;
    manager_->CheckLocalPages(info, quality, page, [&](bool complete, int32_t count) {
      answers.Add({complete, count});
    });
    EXPECT_TRUE(answers.WaitFor(1));
    EXPECT_TRUE(answers.AllOnUiHelper());
    return answers.size() ? answers.at(0) : Check{false, -1};
  }
  std::wstring DocFolder(const nim::DocTransInfo& info) {
    return CacheRoot() + UTF8ToUTF16(info.id_) + L"/";
  }
};

TEST_F(DocPageCacheTest, TwoRequestsForOnePageShareOneDownloadThenTheCacheAnswers) {
  const nim::DocTransInfo doc = TranscodedDoc(5);
  const std::wstring page_path = manager_->GetPagePath(doc, 3, 1);
  EXPECT_EQ(page_path, DocFolder(doc) + L"1-3.jpg");  // quality first in the file name
  EXPECT_TRUE(PathExists(DocFolder(doc), true));

  Results<Answer> answers;
  ASSERT_TRUE(manager_->DownloadPage(doc, 3, 1, Collect(answers)));
  ASSERT_TRUE(manager_->DownloadPage(
      doc, 3, 1,
      [&](nim::NIMResCode code, const std::string& p, const std::string& c, const std::string& r) {
        answers.Add(Answer{code + 1000, p, c, r});  // tells the second request apart
      }));
  ASSERT_TRUE(manager_->DownloadPage(doc, 3, 1, nullptr));  // joins, wants no answer
  EXPECT_EQ(storage_.downloads(), 1);
  Drain();
  ASSERT_EQ(answers.size(), 2u);
  const std::string cached = UTF16ToUTF8(page_path);
  EXPECT_EQ(answers.at(0), Answer(200, cached, "call-1", "res-page-1"));
  EXPECT_EQ(answers.at(1), Answer(1200, cached, "call-1", "res-page-1"));
  EXPECT_TRUE(answers.AllOnUiHelper());
  EXPECT_EQ(ReadAll(cached), "page 3 of " + doc.id_ + ", quality 1");
  // The SDK's own copy went once it was in the cache.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(storage_.download_path(1))));

  // Cached now: answered from disk, later, with no download.
  Results<Answer> again;
  ASSERT_TRUE(manager_->DownloadPage(doc, 3, 1, Collect(again)));
  ASSERT_TRUE(manager_->DownloadPage(doc, 3, 1, nullptr));
  Drain();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again.at(0), Answer(200, cached, "", ""));
  EXPECT_EQ(storage_.downloads(), 1);

  // Another quality of the same page is another page.
  ASSERT_TRUE(manager_->DownloadPage(doc, 3, 2, Collect(again)));
  Drain();
  EXPECT_EQ(storage_.downloads(), 2);
  EXPECT_EQ(ReadAll(std::get<1>(again.at(1))), "page 3 of " + doc.id_ + ", quality 2");
}

TEST_F(DocPageCacheTest, PagesThatCannotBeFetchedAreRefused) {
  const nim::DocTransInfo doc = TranscodedDoc(5);
  nim::DocTransInfo transcoding = doc, no_address = doc, no_id = doc;
  transcoding.state_ = 3;
  no_address.url_prefix_.clear();
  no_id.id_.clear();
  const struct {
    const char* what;
    const nim::DocTransInfo& doc;
    int32_t page;
  } cases[] = {
      {"page 0", doc, 0},
      {"page past the end", doc, 6},
      {"not transcoded", transcoding, 1},
      {"no address", no_address, 1},
      {"no id", no_id, 1},
  };
  Results<Answer> answers;
  for (const auto& c : cases)
    EXPECT_FALSE(manager_->DownloadPage(c.doc, c.page, 1, Collect(answers))) << c.what;
  Sim::FailNext("nim_doctrans_get_page_url", 500);  // the SDK gives no address
  EXPECT_FALSE(manager_->DownloadPage(doc, 1, 1, Collect(answers)));
  storage_.RefuseNext();
  EXPECT_FALSE(manager_->DownloadPage(doc, 1, 1, Collect(answers)));
  Drain();
  EXPECT_EQ(answers.size(), 0u);
  EXPECT_EQ(storage_.downloads(), 0);
  // The refused download left no request behind: the next one starts afresh.
  ASSERT_TRUE(manager_->DownloadPage(doc, 1, 1, Collect(answers)));
  Drain();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(std::get<0>(answers.at(0)), 200);
}

TEST_F(DocPageCacheTest, FailedDownloadReachesEveryRequestAndCachesNothing) {
  const nim::DocTransInfo doc = TranscodedDoc(2);
  storage_.FailNext(408);
  Results<Answer> answers;
  ASSERT_TRUE(manager_->DownloadPage(doc, 2, 1, Collect(answers)));
  ASSERT_TRUE(manager_->DownloadPage(doc, 2, 1, Collect(answers)));
  Drain();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers.at(0), Answer(408, "", "call-1", "res-page-1"));
  EXPECT_EQ(answers.at(1), answers.at(0));
  EXPECT_FALSE(PathExists(manager_->GetPagePath(doc, 2, 1)));
  // The next request tries again.
  ASSERT_TRUE(manager_->DownloadPage(doc, 2, 1, Collect(answers)));
  Drain();
  EXPECT_EQ(storage_.downloads(), 2);
  EXPECT_EQ(std::get<0>(answers.at(2)), 200);
}

// When the page cannot be put into the cache, the requests get the SDK's own file,
// which stays, never a cache path that does not exist.
TEST_F(DocPageCacheTest, FailedCacheCopyReportsTheSdksOwnFile) {
  const nim::DocTransInfo doc = TranscodedDoc(2);
  Results<Answer> answers;
  ASSERT_TRUE(manager_->DownloadPage(doc, 1, 1, Collect(answers)));
  // The document's folder turns into a file before the download ends.
  const std::wstring folder = DocFolder(doc);
  ASSERT_TRUE(QDir(Q(folder)).removeRecursively());
  Touch(Q(folder.substr(0, folder.size() - 1)));
  Drain();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(std::get<0>(answers.at(0)), 200);
  const std::string reported = std::get<1>(answers.at(0));
  EXPECT_NE(reported, UTF16ToUTF8(manager_->GetPagePath(doc, 1, 1)));
  EXPECT_EQ(reported, storage_.download_path(1));
  EXPECT_EQ(ReadAll(reported), "page 1 of " + doc.id_ + ", quality 1");

  // Pictures of no known type have no page file: the SDK's file again.
  nim::DocTransInfo odd = TranscodedDoc(1);
  odd.pic_type_ = 12;  // its page address has no extension
  {
    QFile page(QString::fromStdString(odd.url_prefix_.substr(7) + "/1-1"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("odd page");
  }
  EXPECT_EQ(manager_->GetPagePath(odd, 1, 1), L"");
  EXPECT_TRUE(PathExists(DocFolder(odd), true));  // the folder is made all the same
  ASSERT_TRUE(manager_->DownloadPage(odd, 1, 1, Collect(answers)));
  Drain();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(std::get<0>(answers.at(1)), 200);
  EXPECT_EQ(std::get<1>(answers.at(1)), storage_.download_path(2));
  EXPECT_EQ(ReadAll(std::get<1>(answers.at(1))), "odd page");
}

TEST_F(DocPageCacheTest, ChecksCountTheCachedPagesOfOneQuality) {
  nim::DocTransInfo doc;
  doc.id_ = "checked";
  doc.page_num_ = 5;
  doc.pic_type_ = 10;
  const QString folder = Q(DocFolder(doc));
  QDir(folder).removeRecursively();  // left by an earlier run in this process
  EXPECT_EQ(CheckPages(doc, 1, 0), Check(false, 0));  // no folder yet
  ASSERT_TRUE(QDir().mkpath(folder));
  for (int page = 1; page <= 5; ++page) Touch(folder + QString("1-%1.jpg").arg(page));
  Touch(folder + "2-1.jpg");   // another quality
  Touch(folder + "1-6.jpg");   // past the last page
  Touch(folder + "1-03.jpg");  // not a page's name

  nim::DocTransInfo huge = doc, png = doc, odd = doc, no_id = doc, no_pages = doc;
  huge.page_num_ = INT32_MAX;  // a server's count is no reason to look that often
  png.pic_type_ = 11;
  odd.pic_type_ = 12;
  no_id.id_.clear();
  no_pages.page_num_ = 0;
  const struct {
    const char* what;
    const nim::DocTransInfo& doc;
    int32_t quality, page;
    Check expected;
  } cases[] = {
      {"all five", doc, 1, 0, {true, 5}},
      {"one page there", doc, 1, 2, {true, 1}},
      {"other quality", doc, 2, 0, {false, 1}},
      {"huge page count", huge, 1, -1, {false, 6}},
      {"png pages", png, 1, 0, {false, 0}},
      {"unknown picture type", odd, 1, 2, {false, 0}},
      {"no id", no_id, 1, 0, {false, 0}},
      {"no pages", no_pages, 1, 0, {false, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckPages(c.doc, c.quality, c.page), c.expected) << c.what;
  QFile::remove(folder + "1-2.jpg");
  QFile::remove(folder + "1-4.jpg");
  EXPECT_EQ(CheckPages(doc, 1, 0), Check(false, 3));
  EXPECT_EQ(CheckPages(doc, 1, 2), Check(false, 0));
}

TEST_F(DocPageCacheTest, DeletingOneQualityKeepsTheOthers) {
  nim::DocTransInfo doc;
  doc.id_ = "deleted";
  doc.page_num_ = 2;
  doc.pic_type_ = 10;
  const QString folder = Q(DocFolder(doc));
  ASSERT_TRUE(QDir().mkpath(folder));
  for (const char* name : {"1-1.jpg", "1-2.jpg", "2-1.jpg", "2-2.jpg"}) Touch(folder + name);
  manager_->DeleteLocalPages(doc, 1);
  Drain();
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"2-1.jpg", "2-2.jpg"}));
  manager_->DeleteLocalPages(doc, 2);
  Drain();
  EXPECT_FALSE(QDir(folder).exists());
}

// Ids that could address a place outside the document's own folder are refused before
// they become a folder name: no folder is made, nothing is fetched, read or deleted.
TEST_F(DocPageCacheTest, HostileDocumentIdsNeverBecomeFolders) {
  const nim::DocTransInfo real = TranscodedDoc(1);
  const QString root = Q(CacheRoot());
  ASSERT_TRUE(QDir().mkpath(root));
  // Files the deletion of a page of a climbing id would reach.
  const QString outside = root + "../1-1.jpg";
  Touch(outside);
  Touch(root + "1-1.jpg");
  const QStringList before = QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  for (const std::string& id : {std::string(".."), std::string("."), std::string("../evil"),
                                std::string("a/b"), std::string("a\\b"), std::string("x..y"),
                                std::string("\xff\xfe"), std::string("a\0b", 3)}) {
    nim::DocTransInfo doc = real;
    doc.id_ = id;
    EXPECT_EQ(manager_->GetPagePath(doc, 1, 1), L"") << id;
    Results<Answer> answers;
    EXPECT_FALSE(manager_->DownloadPage(doc, 1, 1, Collect(answers))) << id;
    EXPECT_EQ(CheckPages(doc, 1, 0), Check(false, 0)) << id;
    manager_->DeleteLocalPages(doc, 1);
  }
  Drain();
  EXPECT_EQ(storage_.downloads(), 0);
  EXPECT_TRUE(QFile::exists(outside));
  EXPECT_TRUE(QFile::exists(root + "1-1.jpg"));
  EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
  EXPECT_FALSE(QDir(root + "../evil").exists());
}

// A manager that goes away with a download in flight answers nobody, and its posted
// checks and deletions do nothing.
TEST_F(DocPageCacheTest, WorkAfterTheManagerIsGoneIsDropped) {
  const nim::DocTransInfo doc = TranscodedDoc(1);
  Results<Answer> answers;
  ASSERT_TRUE(manager_->DownloadPage(doc, 1, 1, Collect(answers)));
  Touch(Q(DocFolder(doc)) + "1-1.jpg");
  Results<Check> checks;
  {
    nimtest::UiHelperGate hold;  // the posted work waits until the manager is gone
    manager_->CheckLocalPages(doc, 1, 0, [&](bool c, int32_t n) { checks.Add({c, n}); });
    manager_->DeleteLocalPages(doc, 1);
    manager_.reset();
  }
  Drain();
  EXPECT_EQ(answers.size(), 0u);
  EXPECT_EQ(checks.size(), 0u);
  EXPECT_TRUE(QFile::exists(Q(DocFolder(doc)) + "1-1.jpg"));
}

}  // namespace
