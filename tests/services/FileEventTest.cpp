// The one table of what each event says: its journal line, its status text, its status.json
// outcome and its service-log level. The Russian texts are checked here and nowhere else.
#include "services/FileEvent.h"

#include <gtest/gtest.h>

namespace talver {
namespace {

// Builds an event for Moscow's 10 UT file, shown by its full address. `reason` and `detail` are
// the texts the cases vary.
FileEvent Event(OutcomeKind kind, std::string reason = "", std::string detail = "") {
  FileEvent event;
  event.kind = kind;
  event.file = "19280K00.txt";
  event.address = "http://host/Moscow/data/19280K00.txt";
  event.shownAs = event.address;
  event.reason = std::move(reason);
  event.detail = std::move(detail);
  return event;
}

TEST(FileEvent, EachEventSaysWhatItSaysAtItsLevel) {
  const std::string url = "http://host/Moscow/data/19280K00.txt";
  FileEvent quiet = Taken("DSD.txt", "ftp://host/DSD.txt", "DSD.txt");
  // A taken file that is not journaled still has its status text.
  quiet.journaled = false;
  FileEvent passedOver = Event(OutcomeKind::NotAnswering, "", "сервер не отвечает");
  // A file never asked for, its server already given up, gets neither a journal line nor a status
  // text; its outcome reason is the detail.
  passedOver.asked = false;
  FileEvent product = Event(OutcomeKind::Refused, "", "550 Not available.");
  // shownAs is the bare file name, so the texts name Athens_iono.txt rather than a URL.
  product.file = "Athens_iono.txt";
  product.shownAs = "Athens_iono.txt";
  // Each case gives the journal line, the status text, the status.json keyword, the service-log
  // level and the outcome reason. A `reason` is printed after "Причина:" in both texts. A `detail`
  // such as "HTTP 404" reaches only the outcome reason, which is the reason when one is set.
  const struct {
    const char* what;
    FileEvent event;
    std::string journal;
    std::string status;
    std::string_view keyword;
    Severity level;
    std::string outcomeReason;
  } cases[] = {
      {"taken", Taken("19280K00.txt", url, url), " Файл " + url + " принят.",
       "Данные загружены. Ожидание новой загрузки..", "taken", Severity::Info, ""},
      {"taken, with what was left out",
       Taken("PQ052_2019280.SAO", url, url, " Пропущены записи: 10:15"),
       " Файл " + url + " принят. Пропущены записи: 10:15",
       "Данные загружены. Ожидание новой загрузки..", "taken", Severity::Info, ""},
      {"taken, never journaled", quiet, "", "Данные загружены. Ожидание новой загрузки..", "taken",
       Severity::Info, ""},
      {"not published (404)", Event(OutcomeKind::NotPublished, "", "HTTP 404"),
       " Файл " + url + " не принят.", "Файл 19280K00.txt не принят.", "not-published",
       Severity::Warning, "HTTP 404"},
      {"the source says it has nothing", Event(OutcomeKind::NotPublished, "в списке нет данных"),
       "", "Нет данных", "not-published", Severity::Info, "в списке нет данных"},
      {"not answering", Event(OutcomeKind::NotAnswering, "", "Connection refused"),
       " Файл " + url + " не принят.", "Файл 19280K00.txt не принят.", "not-answering",
       Severity::Warning, "Connection refused"},
      {"never asked, its server given up", passedOver, "", "", "not-answering", Severity::Info,
       "сервер не отвечает"},
      {"refused by the server", Event(OutcomeKind::Refused, "", "HTTP 500"),
       " Файл " + url + " не принят.", "Файл 19280K00.txt не принят.", "refused", Severity::Warning,
       "HTTP 500"},
      {"refused by us", Event(OutcomeKind::Refused, "database is locked"),
       " Файл " + url + " не принят. Причина: database is locked",
       "Файл 19280K00.txt не принят. Причина: database is locked", "refused", Severity::Warning,
       "database is locked"},
      {"a product, named by its file", product, " Файл Athens_iono.txt не принят.",
       "Файл Athens_iono.txt не принят.", "refused", Severity::Warning, "550 Not available."},
      {"rate limited", Event(OutcomeKind::RateLimited, "сервер просит реже (HTTP 429)"),
       " Файл " + url + " не принят. Причина: сервер просит реже (HTTP 429)",
       "Файл 19280K00.txt не принят. Причина: сервер просит реже (HTTP 429)", "rate-limited",
       Severity::Warning, "сервер просит реже (HTTP 429)"},
      {"nothing due", Event(OutcomeKind::NothingDue), "", "", "nothing-due", Severity::Info, ""},
      {"not acquired", Event(OutcomeKind::NotAcquired), "", "", "not-acquired", Severity::Info, ""},
  };
  // Every case is checked on all five outputs, named by `what` when it fails.
  for (const auto& c : cases) {
    const EventTexts texts = TextsOf(c.event);
    EXPECT_EQ(texts.journal, c.journal) << c.what;
    EXPECT_EQ(texts.status, c.status) << c.what;
    EXPECT_EQ(OutcomeKeyword(c.event.kind), c.keyword) << c.what;
    EXPECT_EQ(texts.level, c.level) << c.what;
    EXPECT_EQ(texts.outcomeReason, c.outcomeReason) << c.what;
  }
}

}  // namespace
}  // namespace talver
