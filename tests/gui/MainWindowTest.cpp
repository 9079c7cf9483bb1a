// The operator's window with its engine, on Qt's offscreen platform (and under Xvfb for the
// screenshot).
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScatterSeries>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/gui/AboutDialog.h"
#include "app/gui/GuiDisplay.h"
#include "app/gui/MainWindow.h"
#include "app/gui/NewsDialog.h"
#include "app/gui/TraceList.h"
#include "common/Files.h"
#include "common/Text.h"
#include "db/Catalogue.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "engine/EngineHost.h"
#include "engine/Schedule.h"
#include "services/Settings.h"
#include "services/Trace.h"
#include "sources/swpc/WorldLists.h"
#include "tests/support/DbAccess.h"
#include "tests/support/NoProxy.h"
#include "tests/support/ParusFixture.h"
#include "tests/support/Postgres.h"
#include "tests/support/Sandbox.h"
#include "tests/support/SaoFixture.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/SwpcFixture.h"

namespace talver {
namespace {

// A window with its engine over a sandbox, as the talver command builds them.
struct Rig {
  // Creates the database file only when asked, and always writes the given settings, before any
  // window exists. Start then opens the window over this sandbox.
  explicit Rig(bool withDatabase, const std::string& settings,
               DateTime now = DateTime{{2019, 10, 7}, 10, 5, 20, 0})
      : clock(now) {
    if (withDatabase) {
      sandbox.CreateDatabaseFile();
    }
    sandbox.Write("talver.INI", settings);
  }
  // The window is built first, then the display that drives it, then the host that owns the
  // engine. The host is attached before show and Start, so engine output already has a window to
  // reach. An empty docFolder means the sandbox's DOC folder.
  void Start(const std::filesystem::path& docFolder = {}) {
    window = std::make_unique<MainWindow>(clock, sandbox.Path(),
                                          docFolder.empty() ? sandbox / "DOC" : docFolder);
    display = std::make_unique<GuiDisplay>(window.get());
    EngineOptions options;
    options.programFolder = sandbox.Path();
    options.startupWait = std::chrono::milliseconds(0);
    host = std::make_unique<EngineHost>(options, *display, clock);
    window->AttachEngine(host.get());
    window->show();
    host->Start();
  }
  // Tears down in dependency order: the host, which uses the display; then the display, which
  // points at the window; then the window. The clock and the sandbox are declared earlier, so they
  // outlive all three.
  ~Rig() {
    host.reset();
    display.reset();
    window.reset();
  }
  template <typename T>
  T* Find(const char* name) const {
    return window->findChild<T*>(name);
  }
  QString Text(const char* label) const { return Find<QLabel>(label)->text(); }
  // Collects the message boxes that are children of the window named MessageBox, in the order
  // findChildren returns them.
  std::vector<QMessageBox*> Boxes() const {
    std::vector<QMessageBox*> boxes;
    for (auto* box : window->findChildren<QMessageBox*>("MessageBox")) {
      boxes.push_back(box);
    }
    return boxes;
  }

  testing::Sandbox sandbox;
  FixedClock clock;
  std::unique_ptr<MainWindow> window;
  std::unique_ptr<GuiDisplay> display;
  std::unique_ptr<EngineHost> host;
};

// Clicks a button of the modal dialog that comes up next.
void AnswerNextModal(QMessageBox::StandardButton button) {
  // The timer must be set before the call that opens the dialog, because that call blocks in the
  // dialog's own event loop. After 200 ms the timer finds the active modal box and clicks the
  // button. If no box is up by then, nothing happens.
  QTimer::singleShot(200, [button] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      box->button(button)->click();
    }
  });
}

// Every address uses port 1 on the loopback address, so each fetch fails at once and a cycle runs
// to its end quickly.
const char* kLocalUrls =
    "[URL]\nMoscow=http://127.0.0.1:1/Moscow/data/\nNovosibirsk=http://127.0.0.1:1/n/\n"
    "Rim=http://127.0.0.1:1/r/\nPraga=http://127.0.0.1:1/p/\nSwpcText=http://127.0.0.1:1/t/\n"
    "DSD=ftp://127.0.0.1:1/pub/latest/DSD.txt\nAK=ftp://127.0.0.1:1/pub/latest/AK.txt\n"
    "Lists=ftp://127.0.0.1:1/pub/lists/iono_day/\n[FTP]\nHost=127.0.0.1\nPort=1\n";

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { testing::ClearProxyEnvironment(); }
  void missingDatabaseShowsOneBoxWhileClocksAndCountdownRun();
  void offlineStartShowsTheStoredGeomagneticState();
  void countdownInTheTitleAndStoredSource();
  void cancelKeepsStormAndTheMenuExitPurgesWithoutAsking();
  void traceLinesSentGreenReceivedBlue();
  void eachDisplayCallReachesItsControls();
  void chartAndSourcesAfterACycleAndAPick();
  void theWindowReadsAPostgresDatabase();
  void aboutBoxAndReleaseNotes();
  void helpWithoutTheManualSaysSo();
  void screenshotAfterOneCycle();
};

void MainWindowTest::missingDatabaseShowsOneBoxWhileClocksAndCountdownRun() {
  Rig rig(false, "[INET]\nOnline=1\n");
  rig.Start();
  // Startup without a database shows its error box. The wait allows up to 5 s for the host to get
  // that far.
  QTRY_COMPARE_WITH_TIMEOUT(rig.Boxes().size(), std::size_t{1}, 5000);
  QVERIFY(rig.Boxes()[0]->text().startsWith(
      "D0CCAE0C: Ошибка при подключении к базе ионосферных данных."));
  // The UTC field mirrors the fixed clock. Moving the clock is picked up on the field's next
  // refresh, within the 3 s allowed.
  QCOMPARE(rig.Find<QLineEdit>("edtUTC")->text(), QString("10:05:20"));
  rig.clock.Set(DateTime{{2019, 10, 7}, 10, 6, 0, 0});
  QTRY_COMPARE_WITH_TIMEOUT(rig.Find<QLineEdit>("edtUTC")->text(), QString("10:06:00"), 3000);
  // 7 October 2019 is day 280: the nine months from January to September have 273 days, plus 7.
  QCOMPARE(rig.Text("Label10"), QString("Текущий день года 280"));
  // From 10:06:00 the next quarter past is 9 min away, so the countdown keeps running even without
  // a database.
  QTRY_VERIFY_WITH_TIMEOUT(rig.window->windowTitle().contains("До новой загрузки данных: 9мин"),
                           3000);
  // After 2.5 s more there is still one box, so the error is not shown again on later ticks, and
  // no journal file was created.
  QTest::qWait(2500);
  QCOMPARE(rig.Boxes().size(), std::size_t{1});
  QVERIFY(!std::filesystem::exists(rig.sandbox / "Log.txt"));
}

void MainWindowTest::offlineStartShowsTheStoredGeomagneticState() {
  Rig rig(true, "[INET]\nOnline=0\n");
  {
    Database db(rig.sandbox / "dbPrognoz.sqlite");
    db.Execute("INSERT INTO STORM (Data, UT, Hap) VALUES ('2019-10-07', 3, 7)");
  }
  rig.Start();
  // Offline with a stored STORM row, the status panel asks for an internet connection, the second
  // panel is hidden, and the third reports that the internet is off.
  QTRY_COMPARE_WITH_TIMEOUT(rig.Text("StatusBar1Panel0"),
                            QString("Данные базы неактуальны! Подключите Интернет!!"), 5000);
  QVERIFY(!rig.Find<QLabel>("StatusBar1Panel1")->isVisible());
  QVERIFY(rig.Find<QLabel>("StatusBar1Panel2")->isVisible());
  QCOMPARE(rig.Text("StatusBar1Panel2"), QString("Интернет отключен!"));
  // The geomagnetic labels come from the STORM row inserted above: hour 03, Ap=7, which is shown
  // as the calm state.
  QCOMPARE(rig.Text("lbAp"),
           QString("Индекс геомагнитной активности на 03 часов 07.10.2019 Ар=7; Ki="));
  QCOMPARE(rig.Text("lbApSost"), QString("Состояние - СПОКОЙНОЕ"));
  QCOMPARE(rig.Text("lbDanny"), QString("Нет данных."));
  QVERIFY(ReadFileText(rig.sandbox / "Log.txt").find(" НЕТ СОЕДИНЕНИЯ С ИНТЕРНЕТОМ.") !=
          std::string::npos);
  QTRY_COMPARE_WITH_TIMEOUT(rig.window->windowTitle(), QString(kOfflineTitle), 3000);

  // The button offline: the message, and no cycle.
  rig.Find<QPushButton>("btnZagruzIONO")->click();
  QTRY_COMPARE_WITH_TIMEOUT(rig.Boxes().size(), std::size_t{1}, 3000);
  QCOMPARE(rig.Boxes()[0]->text(), QString("Интернет отключен. Загрузка невозможна."));
}

void MainWindowTest::countdownInTheTitleAndStoredSource() {
  Rig rig(true, std::string("[INET]\nOnline=1\nPassive=1\n[BDIONO]\nIstDan=5\n") + kLocalUrls);
  rig.Start();
  // IstDan=5 selects index 5 of the 25 catalogue entries, and Passive=1 checks the passive box.
  QTRY_COMPARE_WITH_TIMEOUT(rig.Find<QComboBox>("cmbIstDan")->currentIndex(), 5, 3000);
  QCOMPARE(rig.Find<QComboBox>("cmbIstDan")->currentText(), QString("Испания (дигизонд ЕА036)"));
  QCOMPARE(rig.Find<QComboBox>("cmbIstDan")->count(), 25);
  QVERIFY(rig.Find<QCheckBox>("chPassiv")->isChecked());
  QTRY_VERIFY_WITH_TIMEOUT(
      rig.window->windowTitle().startsWith(
          "Тальвер (V 5.0.0.10 от 07.10.2019).  До новой загрузки данных: 9мин "),
      3000);
  // A pick in the list is stored and shown.
  rig.window->cmbIstDanClick(23);
  QTRY_COMPARE_WITH_TIMEOUT(
      QString::fromStdString(Settings(rig.sandbox / "talver.INI").Read("BDIONO", "IstDan")),
      QString("23"), 3000);
  // The first cycle ends with the journal size shown.
  QTRY_VERIFY_WITH_TIMEOUT(rig.Find<QLabel>("LogSize")->isVisible(), 20000);
  QVERIFY(rig.Text("LogSize").startsWith("Размер журнала "));
  QVERIFY(rig.Text("LogSize").endsWith(" байт"));
}

void MainWindowTest::cancelKeepsStormAndTheMenuExitPurgesWithoutAsking() {
  Rig rig(true, "[INET]\nOnline=0\n");
  const auto file = rig.sandbox / "dbPrognoz.sqlite";
  {
    Database db(file);
    db.Execute("INSERT INTO STORM (Data, UT, Hap) VALUES ('2019-10-07', 3, 7)");
    db.EnsureDayRow("WarsawFoF2", {2019, 9, 6});
  }
  rig.Start();
  QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(rig.sandbox / "Log.txt"), 5000);
  QSignalSpy exits(rig.window.get(), &MainWindow::exitRequested);

  // The cancel answer is queued before close, whose confirmation dialog blocks. A cancelled close
  // returns false, keeps the STORM row and emits no exit request.
  AnswerNextModal(QMessageBox::Cancel);
  QVERIFY(!rig.window->close());
  {
    Database db(file);
    QCOMPARE(testing::RowCount(db, "STORM"), 1);
  }
  QCOMPARE(exits.count(), 0);

  // The menu exit does not ask. It emits exitRequested once, empties STORM, purges the 6 September
  // row (older than the 07.09.2019 cut-off), and ends the journal with the closing line.
  rig.window->btnCloseProgClick();
  QCOMPARE(exits.count(), 1);
  Database db(file);
  QCOMPARE(testing::RowCount(db, "STORM"), 0);
  QCOMPARE(testing::RowCount(db, "WarsawFoF2"), 0);
  const auto journal = ParseJournalFile(ReadFileText(rig.sandbox / "Log.txt"));
  QCOMPARE(QString::fromStdString(journal.back().text), QString(" ЗАКРЫТИЕ ПРОГРАММЫ."));
}

void MainWindowTest::traceLinesSentGreenReceivedBlue() {
  TraceList list;
  list.resize(400, 60);
  // Lines carrying the sent prefix are drawn green, lines carrying the received prefix blue, and
  // other lines in the default colour. The newest line becomes the current row, so row 2 is
  // selected.
  list.AddLine(QString::fromStdString(std::string(kTraceSentPrefix) + "USER anonymous"));
  list.AddLine(QString::fromStdString(std::string(kTraceReceivedPrefix) + "230 Login successful."));
  list.AddLine("Connected to 127.0.0.1");
  list.show();
  QCOMPARE(list.currentRow(), 2);
  QCOMPARE(list.visualItemRect(list.item(0)).height(), 13);
  const QImage image = list.viewport()->grab().toImage();
  // Scans every pixel of a row's rectangle in the grabbed viewport for an exact colour match,
  // which is enough to tell the text colour or the selection background.
  const auto rowHas = [&](int row, const QColor& colour) {
    const QRect rect = list.visualItemRect(list.item(row));
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      for (int x = rect.left(); x <= rect.right(); ++x) {
        if (image.pixelColor(x, y) == colour) {
          return true;
        }
      }
    }
    return false;
  };
  QVERIFY(rowHas(0, QColor(0, 128, 0)));
  QVERIFY(!rowHas(0, QColor(0, 0, 255)));
  QVERIFY(rowHas(1, QColor(0, 0, 255)));
  // The selected row is drawn on the selection background with white text.
  QVERIFY(rowHas(2, QColor(10, 95, 137)));  // the selected, newest line
  QVERIFY(rowHas(2, QColor(255, 255, 255)));
}

void MainWindowTest::eachDisplayCallReachesItsControls() {
  testing::Sandbox sandbox;
  FixedClock clock(DateTime{{2019, 10, 7}, 10, 5, 20, 0});
  // The window and display are used without an engine, so each Show call can be checked against
  // the controls it drives.
  MainWindow window(clock, sandbox.Path(), sandbox / "DOC");
  GuiDisplay display(&window);
  const auto label = [&](const char* name) { return window.findChild<QLabel*>(name); };
  // Colour is checked as a substring of the widget's style sheet, for example rgb(255, 0, 0) for
  // red.
  const auto colour = [](QWidget* widget, const char* css) {
    return widget->styleSheet().contains(css);
  };

  display.ShowFreshness("Данные актуальны на 13:00 7.10.2019", colours::kRed);
  display.ShowSolarIndices("W = 5; SFI = 70");
  display.ShowGeomagneticState({"Индекс", "Состояние - СПОКОЙНОЕ", colours::kGreen});
  display.ShowIonosphereState({"Заголовок", " Умеренное", colours::kPurple, true});
  display.ShowJournalSize("Размер журнала 10 байт", true);
  // Waiting for the last update lets the earlier calls land too, so the plain comparisons that
  // follow see them.
  QTRY_COMPARE_WITH_TIMEOUT(label("LogSize")->text(), QString("Размер журнала 10 байт"), 3000);
  QCOMPARE(label("lbDanny")->text(), QString("Данные актуальны на 13:00 7.10.2019"));
  QVERIFY(colour(label("lbDanny"), "rgb(255, 0, 0)"));
  QCOMPARE(label("lbWolf")->text(), QString("W = 5; SFI = 70"));
  QCOMPARE(label("lbAp")->text(), QString("Индекс"));
  QCOMPARE(label("lbApSost")->text(), QString("Состояние - СПОКОЙНОЕ"));
  QVERIFY(colour(label("lbApSost"), "rgb(0, 128, 0)"));
  QCOMPARE(label("Label16")->text(), QString("Заголовок"));
  QCOMPARE(label("lbSostIono")->text(), QString(" Умеренное"));
  QVERIFY(!label("lbSostIono")->isHidden());
  QVERIFY(colour(label("lbSostIono"), "rgb(128, 0, 128)"));
  auto* shSost = window.findChild<QFrame*>("shSost");
  QVERIFY(!shSost->isHidden());
  QVERIFY(colour(shSost, "background-color: rgb(128, 0, 128)"));
  QVERIFY(!label("LogSize")->isHidden());

  // Without a colour a label keeps the one it has; "no data" hides the indicator.
  display.ShowFreshness("Нет данных.", std::nullopt);
  display.ShowGeomagneticState({"Нет", "Нет данных", std::nullopt});
  // With false the indicator frame is hidden, while the state label itself stays visible.
  display.ShowIonosphereState({"Заголовок", "Нет данных", colours::kBlack, false});
  display.ShowJournalSize("Размер журнала", false);
  QTRY_VERIFY_WITH_TIMEOUT(label("LogSize")->isHidden(), 3000);
  QCOMPARE(label("lbDanny")->text(), QString("Нет данных."));
  QVERIFY(colour(label("lbDanny"), "rgb(255, 0, 0)"));
  QVERIFY(colour(label("lbApSost"), "rgb(0, 128, 0)"));
  QVERIFY(shSost->isHidden());
  QVERIFY(!label("lbSostIono")->isHidden());
}

namespace {

// The points of the chart's series of one name (the lines of a series with gaps are several).
std::map<int, double> ChartPoints(const MainWindow& window, const char* name) {
  // Merges the points of every series with the given object name, keyed by integer hour. The cast
  // assumes the chart's series are XY series, as the line and scatter series are.
  std::map<int, double> points;
  auto* view = window.findChild<QChartView*>("chFoF2");
  for (QAbstractSeries* series : view->chart()->series()) {
    if (series->objectName() != name) {
      continue;
    }
    for (const QPointF& point : static_cast<QXYSeries*>(series)->points()) {
      points[static_cast<int>(point.x())] = point.y();
    }
  }
  return points;
}

}  // namespace

void MainWindowTest::chartAndSourcesAfterACycleAndAPick() {
  // At 23:20 the current hour is 23, so the current-hour marker should sit at x = 23.
  Rig rig(true, std::string("[INET]\nOnline=1\n") + kLocalUrls,
          DateTime{{2019, 10, 7}, 23, 20, 0, 0});
  {
    // Ten days of Moscow at 4.0 + hour/10, today 0.5 higher but for a gap at 06 UT; Warsaw
    // flat at 3.0 every hour of its quarter-hour table.
    Database db(rig.sandbox / "dbPrognoz.sqlite");
    // Days 27 to 37 counted from 30 September run from 27 September to 7 October. Day 37 is today,
    // and the ten days before it give the medians.
    for (int day = 27; day <= 37; ++day) {
      const CalendarDate date = CalendarDate{2019, 9, 30}.AddDays(day - 30);
      db.EnsureDayRow("MoscowFoF2dayMCMI", date);
      db.EnsureDayRow("WarsawFoF2", date);
      for (int hour = 0; hour < 24; ++hour) {
        const bool today = day == 37;
        if (!(today && hour == 6)) {
          db.VvodDanBD("MoscowFoF2dayMCMI", date.year, date.month, date.day, std::to_string(hour),
                       FloatToStrSep('.', 4.0 + hour * 0.1 + (today ? 0.5 : 0)));
        }
        db.VvodDanBD("WarsawFoF2", date.year, date.month, date.day,
                     HourColumn(HourScheme::QuarterHours, hour), today ? "3.3" : "3.0");
      }
    }
  }
  rig.Start();
  // The cycle finds no server; the chart and the sources view come after it all the same.
  QTRY_VERIFY_WITH_TIMEOUT(rig.Find<QLabel>("LogSize")->isVisible(), 30000);
  // 23 foF2 points, because today's hour 6 is missing. The median stays 4.0 + hour/10 and today's
  // values 4.5 + hour/10, as the inserted data say.
  QTRY_COMPARE_WITH_TIMEOUT(ChartPoints(*rig.window, "foF2").size(), std::size_t{23}, 5000);
  const auto values = ChartPoints(*rig.window, "foF2");
  const auto medians = ChartPoints(*rig.window, "median");
  QCOMPARE(medians.size(), std::size_t{24});
  QVERIFY(!values.count(6));  // a gap, not a zero
  for (int hour = 0; hour < 24; ++hour) {
    QVERIFY(std::abs(medians.at(hour) - (4.0 + hour * 0.1)) < 1e-9);
    if (hour != 6) {
      QVERIFY(std::abs(values.at(hour) - (4.5 + hour * 0.1)) < 1e-9);
    }
  }
  QCOMPARE(ChartPoints(*rig.window, "currentHour").begin()->first, 23);

  auto* sources = rig.Find<QTableWidget>("tblSources");
  // The table holds one row per source of the cycle. Row 0 is Moscow with a server-not-responding
  // outcome, and its freshness cell says no data, in red once its tab is visible.
  QCOMPARE(sources->rowCount(), 23);
  QCOMPARE(sources->item(0, 0)->text(), QString("Московский центр мониторинга ионосферы (Парус)"));
  QVERIFY(sources->item(0, 3)->text().startsWith("сервер не отвечает"));
  QCOMPARE(sources->item(1, 3)->text(), QString("не загружается"));
  QCOMPARE(sources->item(0, 2)->text(), QString("Нет данных."));
  rig.Find<QTabWidget>("tabState")->setCurrentIndex(1);
  QVERIFY(sources->isVisible());
  QCOMPARE(sources->item(0, 2)->foreground().color(), QColor(255, 0, 0));

  // A pick in the list draws its source.
  rig.window->cmbIstDanClick(6);
  QTRY_COMPARE_WITH_TIMEOUT(ChartPoints(*rig.window, "foF2").size(), std::size_t{24}, 5000);
  for (const auto& [hour, value] : ChartPoints(*rig.window, "foF2")) {
    QVERIFY(std::abs(value - 3.3) < 1e-9);
  }
  for (const auto& [hour, median] : ChartPoints(*rig.window, "median")) {
    QVERIFY(std::abs(median - 3.0) < 1e-9);
  }
}

void MainWindowTest::theWindowReadsAPostgresDatabase() {
  testing::PostgresCluster cluster;
  const std::string uri = cluster.NewDatabase();
  // Creates the schema in a fresh PostgreSQL database and fills only hour 10: 5.0 on the earlier
  // days, 6.5 today.
  CreateDatabase(uri);
  {
    Database db(uri);
    for (int day = 27; day <= 37; ++day) {
      const CalendarDate date = CalendarDate{2019, 9, 30}.AddDays(day - 30);
      db.EnsureDayRow("MoscowFoF2dayMCMI", date);
      db.VvodDanBD("MoscowFoF2dayMCMI", date.year, date.month, date.day, "10",
                   day == 37 ? "6.5" : "5.0");
    }
    // Sets the last-data time that lbDanny and the sources table report as 10:00 7.10.2019.
    db.Execute("UPDATE \"NameFileLast\" SET \"DataLast\" = '7.10.2019', \"TimeLast\" = '10:00'");
  }
  // The Database key points the engine at the PostgreSQL URI. Offline, no cycle runs, so
  // everything shown comes from the stored rows.
  Rig rig(true, "[INET]\nOnline=0\n[BDIONO]\nDatabase=" + uri + "\n",
          DateTime{{2019, 10, 7}, 10, 20, 0, 0});
  rig.Start();
  QTRY_COMPARE_WITH_TIMEOUT(rig.Text("lbDanny"), QString("Данные актуальны на 10:00 7.10.2019"),
                            5000);
  // Today's 6.5 against the median 5.0 is (6.5 - 5.0) / 5.0 = 30%, which is shown as a moderate
  // positive disturbance.
  QCOMPARE(rig.Text("lbSostIono"), QString(" Умеренное положительное возмущение 30.0%"));
  QTRY_COMPARE_WITH_TIMEOUT(ChartPoints(*rig.window, "foF2").size(), std::size_t{1}, 5000);
  QCOMPARE(ChartPoints(*rig.window, "median").at(10), 5.0);
  QCOMPARE(rig.Find<QTableWidget>("tblSources")->item(0, 2)->text(), QString("10:00 7.10.2019"));
}

void MainWindowTest::aboutBoxAndReleaseNotes() {
  AboutDialog about;
  QCOMPARE(about.windowTitle(), QString("О программе"));
  QCOMPARE(about.findChild<QLabel*>("Version")->text(), QString("Версия 5.0.0.10"));
  QVERIFY(about.findChild<QLabel*>("lbAddress")->text().contains(kProjectAddress));
  about.show();
  // Two rounds check that the release notes can be opened again from the same About box. The timer
  // is set before the click because the click opens the notes modally and blocks until OK is
  // pressed.
  for (int round = 0; round < 2; ++round) {
    QStringList seen;
    QString okText;
    QTimer::singleShot(200, [&] {
      auto* news = qobject_cast<NewsDialog*>(QApplication::activeModalWidget());
      if (!news) {
        return;
      }
      auto* list = news->findChild<QListWidget*>("ListBox1");
      for (int i = 0; i < list->count(); ++i) {
        seen << list->item(i)->text();
      }
      auto* ok = news->findChild<QPushButton*>("btnOk");
      okText = ok->text();
      ok->click();
    });
    about.findChild<QPushButton*>("btnNews")->click();
    QCOMPARE(seen.size(), 10);
    QCOMPARE(seen[1], QString("  - Блокировка приема данных московского дигизонда"));
    QCOMPARE(seen[6], QString("v 5.0.0.5 от 03.01.2018 "));
    QCOMPARE(okText, QString("&Ok"));
    QVERIFY(about.isVisible());  // back in the About box
  }
}

void MainWindowTest::helpWithoutTheManualSaysSo() {
  Rig rig(true, "[INET]\nOnline=0\n");
  rig.Start(rig.sandbox / "no-such-folder");
  rig.window->btnOpisaniePOClick();
  QTRY_VERIFY_WITH_TIMEOUT(!rig.Boxes().empty(), 3000);
  QMessageBox* box = nullptr;
  // Several boxes may be up, so the one with the documentation-error title is picked.
  for (auto* candidate : rig.Boxes()) {
    if (candidate->windowTitle() == "Ошибка открытия приложения.") {
      box = candidate;
    }
  }
  QVERIFY(box != nullptr);
  QCOMPARE(box->text(), QString("Сообщение DE0D57ED: \n\rНе найден файл документации."));
}

void MainWindowTest::screenshotAfterOneCycle() {
  // The grab needs a real X display, so any platform other than xcb skips the test.
  if (QGuiApplication::platformName() != "xcb") {
    QSKIP("the screenshot is taken under Xvfb");
  }
  // The settings start empty and are rewritten once the servers are up, because their ports are
  // known only then. This must happen before Start.
  Rig rig(true, "", DateTime{{2019, 10, 7}, 10, 20, 0, 0});
  testing::Sandbox servers;
  // A diurnal foF2 curve with a little day-to-day scatter; today a negative storm deepens from
  // the early morning on.
  for (int day = 270; day <= 280; ++day) {
    const CalendarDate date = CalendarDate::FromDayOfYear(2019, day);
    // Today, day 280, has hours 0 to 10 only, matching the 10:20 clock.
    for (int hour = 0; hour <= (day == 280 ? 10 : 23); ++hour) {
      testing::ParusFields fields;
      fields.month = date.month < 10 ? "0" + std::to_string(date.month) : "10";
      fields.day = (date.day < 10 ? "0" : "") + std::to_string(date.day);
      fields.hour = (hour < 10 ? "0" : "") + std::to_string(hour);
      // The curve peaks at 11 UT, where the cosine is 1. The term (day % 3) * 0.15 adds 0, 0.15 or
      // 0.30 of day-to-day scatter.
      double foF2 = 4.6 + 2.4 * std::cos(2 * M_PI * (hour - 11) / 24) + (day % 3) * 0.15;
      if (day == 280) {
        // At hour 10 the factor is 1 - 0.05 * 6 = 0.7, which is the -30% the ionosphere label is
        // expected to show.
        foF2 *= 1 - 0.05 * std::max(0, hour - 4);
      }
      char value[16];
      // %05.2f pads to five characters, so 4.6 becomes 04.60.
      std::snprintf(value, sizeof value, "%05.2f", foF2);
      fields.foF2 = value;
      // The file name is "19", the day of year, a letter for the hour starting at A, then
      // "00.txt". Hour 10 on day 280 gives 19280K00.txt, the name the FILE section gives for
      // Novosibirsk and Rome.
      servers.Write("www/Moscow/data/19" + std::to_string(day) +
                        std::string(1, static_cast<char>('A' + hour)) + "00.txt",
                    testing::ParusFileText(fields));
    }
  }
  // The 07.10.2019 DSD line carries 68 and 0, which the window shows as SFI = 68 and W = 0.
  servers.Write("ftp/pub/latest/DSD.txt", testing::DsdText({{"2019 10 07", 68, 0}}));
  servers.Write("ftp/pub/latest/AK.txt",
                testing::AkText(4, {"1", "2", "2", "-1", "-1", "-1", "-1", "-1"}));
  for (const Station* world : WorldListOrder()) {
    const std::string_view station = world->key;
    servers.Write(
        "ftp/pub/lists/iono_day/" + WorldListFile(*world),
        testing::IonoListText(std::string(station),
                              {{"2019 10 07", station == "Juliusruh" ? "0913" : "0945", "5.2"}}));
  }
  servers.Write("www/text/storm-corrections-yesterday.txt", testing::StormText({{23, "6"}}));
  servers.Write("www/text/storm-corrections-today.txt", testing::StormText({{8, "12"}, {9, "14"}}));
  testing::HttpServer http(servers / "www");
  testing::FtpServer ftp(servers / "ftp");
  const std::string base = "http://127.0.0.1:" + std::to_string(http.Port());
  const std::string ftpBase = "ftp://127.0.0.1:" + std::to_string(ftp.Port());
  rig.sandbox.Write("talver.INI",
                    "[INET]\nOnline=1\n[URL]\nMoscow=" + base +
                        "/Moscow/data/\nNovosibirsk=" + base + "/parus/38502/\nRim=" + base +
                        "/Roma/data/\nPraga=" + base + "/OneDaySecure/\nSwpcText=" + base +
                        "/text/\nDSD=" + ftpBase + "/pub/latest/DSD.txt\nAK=" + ftpBase +
                        "/pub/latest/AK.txt\nLists=" + ftpBase + "/pub/lists/iono_day/" +
                        "\n[FTP]\nHost=127.0.0.1\nPort=" + std::to_string(ftp.Port()) +
                        "\n[FILE]\nFileNameNovosibirsk=19280K00.txt\nFileNameRim=19280K00.txt\n"
                        "FileNamePraga=PQ052_2019280.SAO\n");
  rig.Start();
  // A full cycle against the local servers may take a while, hence the 60 s allowance.
  QTRY_VERIFY_WITH_TIMEOUT(rig.Find<QLabel>("LogSize")->isVisible(), 60000);
  QCOMPARE(rig.Text("lbDanny"), QString("Данные актуальны на 10:00 07.10.2019"));
  QCOMPARE(rig.Text("lbWolf"), QString("W = 0; SFI = 68"));
  QVERIFY2(rig.Text("lbSostIono").startsWith(" Умеренное отрицательное возмущение -30.0%"),
           qPrintable(rig.Text("lbSostIono")));
  // The short wait lets the window finish painting before it is grabbed, and again after switching
  // to the sources tab.
  QTest::qWait(300);
  std::filesystem::create_directories(TALVER_TEST_OUTPUT);
  const QString file = QString(TALVER_TEST_OUTPUT) + "/main-window.png";
  QVERIFY(rig.window->grab().save(file));
  qInfo("screenshot: %s", qPrintable(file));
  rig.Find<QTabWidget>("tabState")->setCurrentIndex(1);
  QTest::qWait(300);
  QVERIFY(rig.window->grab().save(QString(TALVER_TEST_OUTPUT) + "/sources-view.png"));
}

}  // namespace talver

// QTEST_MAIN creates the QApplication and runs each private slot in declaration order, with
// initTestCase first.
QTEST_MAIN(talver::MainWindowTest)
#include "MainWindowTest.moc"
