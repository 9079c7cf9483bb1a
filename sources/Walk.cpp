/*
 * Runs each source's files through one sequence. PlanCycle asks every kind for a walk.
 * CyclePlan::Requests lists the unsettled files so they can be fetched ahead. RunWalk then goes
 * through one walk's files in order. For each file, LoadFileInet takes the transfer, lets the kind
 * read it, stores it in one transaction and moves the stored position, and Report sends the
 * resulting event to the journal, the status bar and CycleOutcomes. The Acquisition object carries
 * the shared state: display, journal, transfers, database and skipped-server counts.
 */
#include "sources/Walk.h"

#include "db/Collectors.h"

#include <chrono>
#include <iterator>
#include <utility>

#include "common/Files.h"
#include "common/Text.h"
#include "services/Trace.h"

namespace talver {

namespace {

// Uses the steady clock, so the refresh spacing is not disturbed when the wall clock is changed.
std::int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The status bar refreshes the speed of an FTP transfer this often at most.
constexpr std::int64_t kSpeedRefreshMs = 200;

// The local copy lives only while its kind reads it.
struct RemoveWhenDone {
  std::filesystem::path file;
  // Runs on every return path of LoadFileInet after the file was saved; a removal error is ignored
  // so the destructor cannot throw.
  ~RemoveWhenDone() {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
  }
};

// What an FTP transfer shows while it is awaited: the speed on the status bar and the bytes on
// the progress bar; at its end the status says the data came.
class FtpProgressDisplay {
 public:
  FtpProgressDisplay(Acquisition& acquisition, std::string file)
      : acquisition_(acquisition), file_(std::move(file)) {}

  // The first call sets up the bar from the announced size. Later calls repaint at most every
  // kSpeedRefreshMs; with calls at now, now+150 and now+250 ms, the second is skipped. The very
  // first call always shows, because lastShownMs_ starts at 0.
  void Show(const FetchProgress& progress) {
    const std::int64_t now = MonotonicMs();
    if (!begun_) {
      begun_ = true;
      acquisition_.progress.Set(0, progress_.WorkBegin(now, progress.announced, 0));
    }
    progress_.Announce(progress.announced);
    if (now - lastShownMs_ < kSpeedRefreshMs) {
      return;
    }
    lastShownMs_ = now;
    acquisition_.display.SetStatus(progress_.Work(now, progress.bytes, file_));
    // Bytes are clamped to the maximum so the bar never runs past its end when more arrives than
    // was announced; with an unknown size (0) the bar is left as it is.
    if (progress_.Maximum() > 0) {
      acquisition_.progress.Set(std::min(progress.bytes, progress_.Maximum()), progress_.Maximum());
    }
  }

  // Called only for a transfer that ended in Saved; refused transfers leave the display to Report.
  void End() {
    acquisition_.display.SetStatus(kLoadedWaitingText);
    acquisition_.progress.Set(0, 0);
    progress_.WorkEnd();
  }

 private:
  Acquisition& acquisition_;
  std::string file_;
  TransferProgress progress_;
  bool begun_ = false;
  std::int64_t lastShownMs_ = 0;
};

// The FTP talk of a file goes to the operator's trace; libcurl's own words only to the log.
void ShowProtocol(Acquisition& acquisition, const std::vector<ProtocolLine>& protocol) {
  // Sent and received lines are split into trace lines with their direction prefix; Info lines go,
  // trimmed, only to the detail log.
  for (const ProtocolLine& line : protocol) {
    switch (line.kind) {
      case ProtocolLine::Kind::Sent:
      case ProtocolLine::Kind::Received: {
        const std::string_view prefix =
            line.kind == ProtocolLine::Kind::Sent ? kTraceSentPrefix : kTraceReceivedPrefix;
        for (const auto& traced : SplitTraceLines(prefix, line.text)) {
          acquisition.display.AddTraceLine(traced);
        }
        break;
      }
      case ProtocolLine::Kind::Info:
        acquisition.display.LogDetail(Trim(line.text));
        break;
    }
  }
}

struct LoadedFile {
  FileEvent event;
  bool endsWalk = false;  // its values could not be stored: the walk stays on it
};

// LoadFileInet: one file in its turn, taken from the transfers (fetched ahead, or now), read
// by its kind and stored in one transaction committed before the file is recorded as taken.
LoadedFile LoadFileInet(Acquisition& acquisition, const Kind& kind, const Walk& walk,
                        const FileRequest& request) {
  // event refers into taken, so the refuse lambda sets fields on taken and returns a copy of it;
  // an endsWalk set beforehand is carried in that copy.
  LoadedFile taken;
  FileEvent& event = taken.event;
  event.subject = walk.subject;
  event.file = request.fileName;
  event.address = request.url;
  // The journal shows the full URL when the walk asks for it, otherwise the label, or the file
  // name when the label is empty.
  event.shownAs = walk.journalsUrl        ? request.url
                  : request.label.empty() ? request.fileName
                                          : request.label;
  const auto refuse = [&](OutcomeKind kind, std::string reason, std::string detail = "") {
    event.kind = kind;
    event.reason = std::move(reason);
    event.detail = std::move(detail);
    return taken;
  };

  const bool ftp = IsFtpUrl(request.url);
  std::optional<FtpProgressDisplay> ftpProgress;
  if (ftp) {
    ftpProgress.emplace(acquisition, ToUpperAscii(request.fileName));
  }
  // Blocks until the transfer ends; a CheckStop that raises gives up the wait and the exception
  // leaves this function.
  const FetchedFile fetched = acquisition.files.Take(
      request, [&] { acquisition.CheckStop(); },
      [&](const FetchProgress& progress) {
        if (ftpProgress) {
          ftpProgress->Show(progress);
        }
      });
  const FetchResult& result = fetched.result;
  if (ftp) {
    ShowProtocol(acquisition, result.protocol);
    // Once any FTP login has succeeded this stays true, which turns off the quiet
    // unreachable-server branch below for later files.
    acquisition.ftpReached = acquisition.ftpReached || result.loggedIn;
  }
  switch (result.outcome) {
    // The fetcher did not ask the server, so asked is false and CycleOutcomes does not count the
    // file.
    case FetchOutcome::Skipped:
      event.asked = false;
      return refuse(result.rateLimited ? OutcomeKind::RateLimited : OutcomeKind::NotAnswering, "");
    case FetchOutcome::Refused:
      // Only while no FTP server has been logged into at all: a transport failure then means the
      // server is unreachable rather than that the file is refused.
      if (ftp && result.transportFailure && !result.loggedIn && !acquisition.ftpReached) {
        // The server was never reached: said once for the server, the files pass quietly.
        const std::string host = HostOf(request.url);
        // insert reports true only the first time this host is added, so the warning and its
        // detail appear once per host.
        if (acquisition.ftpUnreachable.insert(host).second) {
          // Drops the port: "host:21" shows as "host"; without a ':' rfind gives npos and the
          // whole host stays.
          acquisition.display.SetStatus("Нет соединения с " + host.substr(0, host.rfind(':')),
                                        Severity::Warning);
          acquisition.display.LogDetail(result.error);
          if (!walk.unreachable.empty()) {
            acquisition.display.SetStatus(walk.unreachable, Severity::Warning);
          }
        }
        event.asked = false;
        return refuse(OutcomeKind::NotAnswering, "", result.error);
      }
      if (result.rateLimited) {
        return refuse(OutcomeKind::RateLimited, kRateLimitedText, result.error);
      }
      // Other refusals are classified by status; for example a 404 becomes NotPublished.
      return refuse(RefusalOutcome(result), "", result.error);
    case FetchOutcome::SaveFailed:
      // For a save failure the error becomes the reason itself, not the detail.
      return refuse(OutcomeKind::Refused, result.error);
    case FetchOutcome::Saved:
      break;
  }
  if (ftpProgress) {
    ftpProgress->End();
  }
  // Declared only after every refusal branch, so cleanup applies only to a file that was saved.
  const RemoveWhenDone cleanup{fetched.local};
  std::string text;
  try {
    text = ReadFileText(fetched.local);
  } catch (const std::exception& error) {
    return refuse(OutcomeKind::Refused, "Файл данных не найден", error.what());
  }
  Acceptance acceptance;
  try {
    // Only RejectedFile is turned into a refusal here; any other exception from Read leaves this
    // function.
    acceptance = kind.Read(acquisition, request, text);
  } catch (const RejectedFile& rejected) {
    return refuse(OutcomeKind::Refused, rejected.what());
  }
  // A reply that says it holds nothing counts as not published, and nothing is stored.
  if (!acceptance.nothingIn.empty()) {
    return refuse(OutcomeKind::NotPublished, acceptance.nothingIn);
  }
  // The position is written inside the transaction only if the database keeps positions; otherwise
  // RecordTakenFile writes it to settings after the commit.
  const bool positionInDatabase = acceptance.movesPosition && KeepsPositions(acquisition.database);
  acquisition.CheckLeading();
  try {
    // The store and the position write share one transaction. If either raises, Commit is not
    // reached, and endsWalk makes a position-keeping walk stop on this file and start there again
    // next cycle.
    Transaction transaction(acquisition.database);
    if (acceptance.store) {
      acceptance.store();
    }
    if (positionInDatabase) {
      const Station& station = *request.station;
      WritePositions(acquisition.database,
                     TakenFileEntries(station.web.fileNameKey, station.web.fileDateKey,
                                      request.fileName, acquisition.clock.NowUtc()),
                     acquisition.clock.NowUtc());
    }
    transaction.Commit();
  } catch (const std::exception& error) {
    taken.endsWalk = true;
    return refuse(OutcomeKind::Refused, error.what());
  }
  // Runs only after the commit, so a failed store never advances the position kept in settings.
  if (acceptance.movesPosition && !positionInDatabase) {
    RecordTakenFile(acquisition, request);
  }
  if (acceptance.recorded) {
    acceptance.recorded();
  }
  event.kind = OutcomeKind::Taken;
  event.note = acceptance.note;
  event.journaled = acceptance.journaled;
  // acceptance.empty is a reason even for a taken file, such as GIRO's "no values" when no hour
  // was chosen.
  event.reason = acceptance.empty;
  event.hours = acceptance.hours;
  return taken;
}

// A walk that cannot run this cycle keeps its position; one journal line and the status bar
// say why.
void RefuseWalk(Acquisition& acquisition, const Walk& walk) {
  acquisition.journal.AddJournalLine(" -", " " + walk.refused);
  acquisition.display.SetStatus(walk.refused, Severity::Warning);
  // The journal line and the status always appear; an outcome is recorded only for a walk that
  // belongs to a station.
  if (walk.station) {
    FileEvent event;
    event.kind = OutcomeKind::Refused;
    acquisition.outcomes.Record(walk.station, event, walk.refused,
                                acquisition.clock.NowUtc().Text());
  }
}

}  // namespace

// Settled files are left out because their event is already known and RunWalk reports them without
// fetching. The walk order kept here is the order in which Prefetch::Take receives its requests.
std::vector<FileRequest> CyclePlan::Requests() const {
  std::vector<FileRequest> requests;
  for (const Walk& walk : walks) {
    for (const WalkFile& file : walk.files) {
      if (!file.settled) {
        requests.push_back(file.request);
      }
    }
  }
  return requests;
}

CyclePlan PlanCycle(const Config& config, const DateTime& nowUtc, Database* database,
                    const std::vector<const Station*>& added) {
  CyclePlan plan;
  const PlanContext context{config, nowUtc, database};
  for (const CycleSource& source : CycleSources(added)) {
    // The base For returns the kind itself; a kind may hand back another one for this
    // configuration.
    const Kind& kind = KindOf(source.kind).For(config);
    Walk walk = kind.Plan(source, context);
    // Set after Plan, so whatever the planner put in walk.kind or walk.station is overwritten by
    // the catalogue's values.
    walk.kind = &kind;
    walk.station = source.station;
    plan.walks.push_back(std::move(walk));
  }
  return plan;
}

// The checks are ordered: a transport failure wins over a rate limit, and only then is the status
// read. A 404 becomes NotPublished, while a 500 becomes Refused.
OutcomeKind RefusalOutcome(const FetchResult& result) {
  if (result.transportFailure) {
    return OutcomeKind::NotAnswering;
  }
  if (result.rateLimited) {
    return OutcomeKind::RateLimited;
  }
  return result.status == 404 ? OutcomeKind::NotPublished : OutcomeKind::Refused;
}

// A journal or status line is added only when its text is non-empty. Detail is logged only for a
// file not taken that also has a status text.
void Report(Acquisition& acquisition, const Station* station, const FileEvent& event) {
  const EventTexts texts = TextsOf(event);
  if (!texts.journal.empty()) {
    acquisition.journal.AddJournalLine(" -", texts.journal);
  }
  if (!texts.status.empty()) {
    acquisition.display.SetStatus(texts.status, texts.level);
    if (event.kind != OutcomeKind::Taken && !event.detail.empty()) {
      acquisition.display.LogDetail(event.address + ": " + event.detail);
    }
  }
  acquisition.outcomes.Record(station, event, texts.outcomeReason,
                              acquisition.clock.NowUtc().Text());
}

// at() raises for an index beyond the plan.
void RunWalk(Acquisition& acquisition, const CyclePlan& plan, std::size_t index) {
  const Walk& walk = plan.walks.at(index);
  const Kind& kind = *walk.kind;
  Display& display = acquisition.display;
  // Set first so that a station walk with no files, or one refused, still leaves an outcome.
  if (walk.station) {
    acquisition.outcomes.Begin(*walk.station, OutcomeKind::NothingDue, "",
                               acquisition.clock.NowUtc().Text());
  }
  if (!walk.opening.empty()) {
    display.SetStatus(walk.opening);
  }
  if (!walk.refused.empty()) {
    RefuseWalk(acquisition, walk);
    return;
  }
  // Progress counts files only when the walk asks for it and has any; the bar advances before each
  // file, so it shows 1 of N while the first file loads.
  const bool counts = walk.countsFiles && !walk.files.empty();
  if (counts) {
    acquisition.progress.Set(0, static_cast<std::int64_t>(walk.files.size()));
  }
  for (const WalkFile& file : walk.files) {
    // A stop request therefore takes effect between files, or during a transfer through the wait
    // in LoadFileInet.
    acquisition.CheckStop();
    if (counts) {
      acquisition.progress.Advance();
    }
    LoadedFile taken;
    if (file.settled) {
      taken.event = *file.settled;
    } else {
      // A server given up is told of once, not with every file it is not asked for.
      if (!acquisition.files.Transfers().GivenUp(file.request.url)) {
        display.SetStatus(file.status);
      }
      try {
        acquisition.CheckLeading();
        // A DatabaseError from CheckLeading, Prepare or LoadFileInet becomes a Refused event built
        // like LoadFileInet's own, with endsWalk set.
        kind.Prepare(acquisition, file.request);  // in a transaction of its own
        taken = LoadFileInet(acquisition, kind, walk, file.request);
      } catch (const DatabaseError& error) {
        taken.event.kind = OutcomeKind::Refused;
        taken.event.subject = walk.subject;
        taken.event.file = file.request.fileName;
        taken.event.address = file.request.url;
        taken.event.shownAs = walk.journalsUrl             ? file.request.url
                              : file.request.label.empty() ? file.request.fileName
                                                           : file.request.label;
        taken.event.reason = error.what();
        taken.endsWalk = true;
      }
    }
    // Settled files are reported too, so every file of the walk yields exactly one event.
    Report(acquisition, walk.station, taken.event);
    // Non-FTP URLs the fetcher skipped are counted for the summary below; FTP servers that cannot
    // be reached are told of in LoadFileInet instead.
    if (taken.event.kind == OutcomeKind::NotAnswering && !taken.event.asked &&
        !IsFtpUrl(file.request.url)) {
      acquisition.skipped.Count(file.request.url);
    }
    if (taken.event.kind != OutcomeKind::Taken) {
      kind.NotTaken(acquisition, taken.event);
    }
    // A failed store in a walk that does not keep a position only fails that file, and the walk
    // goes on.
    if (taken.endsWalk && walk.keepsPosition) {
      break;  // the next cycle starts again from this file
    }
    if (!file.statusAfter.empty()) {
      display.SetStatus(file.statusAfter);
    }
  }
  // The skipped-server summary comes once, after the last consecutive walk of a group: with GIRO
  // walks at indexes 4, 5 and 6 it is written only after walk 6.
  const bool groupGoesOn = !walk.group.empty() && index + 1 < plan.walks.size() &&
                           plan.walks[index + 1].group == walk.group;
  if (!groupGoesOn) {
    acquisition.skipped.Report(acquisition.journal, display);
  }
  if (counts) {
    acquisition.progress.Set(0, 0);
  }
}

// Dereferences request.station, so it is only for requests that belong to a station.
void RecordTakenFile(Acquisition& acquisition, const FileRequest& request) {
  const Station& station = *request.station;
  try {
    SaveIni(acquisition.settings, station.web.fileNameKey, station.web.fileDateKey,
            request.fileName, acquisition.clock.NowUtc());
  } catch (const SettingsError& error) {
    acquisition.ReportOnce(error.what());
  }
}

void StoreFreshness(Acquisition& acquisition, const Station& station, const FreshnessStamp& newest,
                    std::string_view fileName) {
  try {
    LastTimeData(acquisition.database, station.freshness, newest);
  } catch (const std::exception& error) {
    acquisition.display.ShowMessage({"",
                                     "0854CBF4: Ошибка в записи данных имени файла \r\n" +
                                         std::string(fileName) + "\r\n\r\n" + error.what(),
                                     MessageIcon::Error});
    // Raising again fails the file's transaction; LoadFileInet catches this as a std::exception
    // and sets endsWalk.
    throw;
  }
}

const Kind& Kind::For(const Config&) const {
  return *this;
}

// The default kind needs no preparation, and does nothing when a file is not taken.
void Kind::Prepare(Acquisition&, const FileRequest&) const {}

void Kind::NotTaken(Acquisition&, const FileEvent&) const {}

}  // namespace talver
