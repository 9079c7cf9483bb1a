// Figures for the work that grows with the data: parsing a real SAO day file, adding a
// journal line to a long journal, and storing a day of Parus values.
#include <chrono>
#include <cstdio>
#include <string>

#include "common/Files.h"
#include "db/Database.h"
#include "services/Journal.h"
#include "sources/parus/ParusFile.h"
#include "sources/sao/SaoFile.h"
#include "tests/support/ParusFixture.h"
#include "tests/support/Sandbox.h"

namespace {

using Stopwatch = std::chrono::steady_clock;

// Elapsed milliseconds on the monotonic clock.
double MillisecondsSince(Stopwatch::time_point start) {
  return std::chrono::duration<double, std::milli>(Stopwatch::now() - start).count();
}

}  // namespace

int main() {
  using namespace talver;
  // The real SAO file is read once; the parse runs 20 times and the mean per parse is printed. The
  // 230 in the message is fixed text.
  const std::string sao = testing::ReadSourceFile("tests/data/real/sao/JI91J_20240511(132).SAO");
  {
    const int rounds = 20;
    const auto start = Stopwatch::now();
    for (int i = 0; i < rounds; ++i) {
      ZagruzkaDannyhDigizond(sao, 2024, 132);
    }
    std::printf("SAO day file (%zu bytes, 230 records): %.2f ms a parse\n", sao.size(),
                MillisecondsSince(start) / rounds);
  }

  testing::Sandbox sandbox;
  {
    const FixedClock clock(DateTime{{2019, 10, 7}, 10, 0, 0, 0});
    // Adding a line is timed against a journal of 1,000 lines and one of 20,000, each in its own
    // file.
    for (const int records : {1000, 20000}) {
      // The fixed clock gives every line the same time.
      Journal journal(clock);
      journal.SetFileName(sandbox / ("Log" + std::to_string(records) + ".txt"));
      journal.SetActive(true);
      for (int i = 0; i < records; ++i) {
        // Filling the journal is not timed; only the 200 lines added after it are.
        journal.AddJournalLine(" -", " Файл http://127.0.0.1/Moscow/data/19280F00.txt принят.");
      }
      const int rounds = 200;
      const auto start = Stopwatch::now();
      for (int i = 0; i < rounds; ++i) {
        journal.AddJournalLine(" -", " Файл http://127.0.0.1/Moscow/data/19280G00.txt принят.");
      }
      std::printf("journal line added to %d records: %.3f ms\n", records,
                  MillisecondsSince(start) / rounds);
    }
  }
  {
    // A new database file. The figure covers InsertFile for the day plus the 24 records.
    Database db(sandbox.CreateDatabaseFile());
    const auto start = Stopwatch::now();
    const Station& moscow = StationByKey(kMoscowKey);
    db.InsertFile(moscow, {2019, 10, 7});
    for (int hour = 0; hour < 24; ++hour) {
      testing::ParusFields fields;
      // Hour zero-padded to two digits; the other fields keep the fixture's defaults.
      fields.hour = (hour < 10 ? "0" : "") + std::to_string(hour);
      WriteParusRecord(db, moscow, ZagruzkaDannyh(testing::ParusFileText(fields)), std::nullopt);
    }
    std::printf("a day of Parus values (24 files, 96 values): %.2f ms\n", MillisecondsSince(start));
  }
  return 0;
}
