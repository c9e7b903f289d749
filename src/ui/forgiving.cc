#include "ui/forgiving.h"

#include <QLabel>
#include <QStatusBar>
#include <QUrl>
#include <QtGlobal>

#include "base/text.h"
#include "config/settings.h"
#include "res/ids.h"
#include "ui/input_pane.h"
#include "ui/url_guard.h"
#include "wordbase/lookup.h"
#include "wordbase/script_pick.h"
#include "wordbase/suggest.h"

namespace lexara {

namespace {

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }

// Sets a flag for a scope.
class Busy {
 public:
  // Not for nesting: the end of an inner scope would clear the flag while the outer one still
  // runs. AfterLookup returns early when the flag is set, so it never nests.
  explicit Busy(bool* flag) : flag_(flag) { *flag_ = true; }
  ~Busy() { *flag_ = false; }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  bool* flag_;
};

// A damaged "Lexara.json" gives the defaults; said once a run, on the
// standard error as Qt's warnings are.
Settings ReadSettingsOrWarn(Env* env, const std::string& folder) {
  static bool warned = false;
  Status damage;
  Settings settings = ReadSettings(env, folder, &damage);
  if (!damage.ok() && !warned) {
    warned = true;
    qWarning("%s", damage.ToString().c_str());
  }
  return settings;
}

}  // namespace

CForgiving::CForgiving(Env* env, std::string folder, AppConfig* config, CWordString* ws, Host host,
                       std::string stemmer_folder, QObject* parent)
    : QObject(parent),
      env_(env),
      folder_(std::move(folder)),
      config_(config),
      ws_(ws),
      host_(std::move(host)),
      settings_(ReadSettingsOrWarn(env, folder_)),
      pool_(std::move(stemmer_folder)),
      others_(env, folder_) {
  others_.SetStemming(&settings_, &pool_);
  idle_build_.setSingleShot(true);
  idle_build_.setInterval(kIndexIdleMs);
  connect(&idle_build_, &QTimer::timeout, this, [this] { StartIndexBuild(); });
  link_key_ = CommandLinks::Register(
      this, [this](const QString& verb, const QString& argument) { OnLink(verb, argument); });
}

// Destroying a thread that is still joinable ends the program, and the worker writes building_ in
// this object, so a running build is waited for.
CForgiving::~CForgiving() { WaitForIndex(); }

void CForgiving::AttachStatusBar(QStatusBar* bar) {
  if (!bar || rule_pane_) return;
  rule_pane_ = new QLabel(bar);
  rule_pane_->setObjectName(QString::number(ids::kRulePane));
  rule_pane_->setFrameShape(QFrame::Panel);
  rule_pane_->setFrameShadow(QFrame::Sunken);
  // Added last: right of the dictionary pane, which keeps its text.
  bar->addWidget(rule_pane_);
  rule_pane_->hide();
}

void CForgiving::AttachInput(CInput* input) {
  input_ = input;
  input->SetLookupHooks([this](const std::u16string& t) { return BeforeLookup(t); },
                        [this](const std::u16string& t) { AfterLookup(t); });
}

void CForgiving::DictionaryOpened() {
  others_.SetDictionaries(*config_, config_->m_nCurDict);
  profiles_.clear();
  profiles_ready_ = false;
  // serial_ stays as it is; links still on display do nothing because their index now lies beyond
  // the empty lists.
  miss_ = {};
  miss_markup_.clear();
  ShowRule({});
  // The suggestion index is made when a miss has needed it: a run that
  // never misses writes no derived file.
  build_tried_ = false;
  idle_build_.stop();
}

void CForgiving::DictionarySaved() { build_tried_ = false; }

void CForgiving::ReloadSettings() { settings_ = ReadSettingsOrWarn(env_, folder_); }

void CForgiving::SetFollowInputLanguage(bool on) {
  // Read afresh: the Select Dictionary dialog may have stored a choice.
  Settings s = ReadSettings(env_, folder_);
  s.follow_input_language = on;
  WriteSettings(env_, folder_, s);
  settings_ = std::move(s);
}

bool CForgiving::BeforeLookup(const std::u16string& typed) {
  // Consumed by a single lookup, so the one after it is followed again.
  if (no_pick_) {
    no_pick_ = false;
    return false;
  }
  if (busy_ || !settings_.follow_input_language || !ws_->has_working_index()) return false;
  // Switching would ask about the unsaved changes at every keystroke.
  if (ws_->m_bModified) return false;
  const int current = config_->m_nCurDict;
  if (!profiles_ready_) {
    profiles_ = others_.ScriptProfiles(*config_, SampleHeadwordScripts(*ws_));
    profiles_ready_ = true;
  }
  const int k = PickDictionaryByScript(typed, profiles_, current, came_from_);
  if (k < 0 || k == current) return false;
  SwitchTo(k, typed);
  return true;
}

void CForgiving::SwitchTo(int k, const std::u16string& typed) {
  // Read before make_current, which changes the current index.
  const int from = config_->m_nCurDict;
  if (!host_.make_current || !host_.make_current(k)) return;
  // Set before Retype, whose lookup passes through BeforeLookup again and hands this value to the
  // picker.
  came_from_ = from;
  Retype(typed);
}

void CForgiving::Retype(const std::u16string& text) {
  // DropText looks the word up even when the box already holds it. It copies the text first, so a
  // reference into miss_ may be passed although the lookup changes miss_.
  if (input_) input_->DropText(text);
}

void CForgiving::AfterLookup(const std::u16string& typed) {
  if (busy_ || !ws_->has_working_index()) return;
  // SetPasteText below starts a lookup that counts as an outermost one and calls both hooks again;
  // the flag makes them return at once.
  Busy busy(&busy_);
  // Still typing: the build waits for the next pause.
  if (idle_build_.isActive()) idle_build_.start();
  LookupOutcome out = LookupWord(*ws_, typed);
  if (out.match == LookupOutcome::Match::kEmpty) {
    ShowRule({});
    miss_markup_.clear();
    return;
  }
  // A base form already found goes to the stemmer too, not just a miss. Without a Hunspell name
  // for this dictionary the step is skipped.
  if (out.match != LookupOutcome::Match::kExact) {
    const std::string hunspell = settings_.HunspellFor(ws_->m_strName);
    Stemmer* stemmer = hunspell.empty() ? nullptr : pool_.Get(hunspell);
    if (stemmer && TryStems(*ws_, stemmer, typed, &out) &&
        out.match == LookupOutcome::Match::kBase && input_) {
      // Shown as the flow shows a base form: through the paste box, whose
      // own lookup finds the stem exactly.
      input_->SetPasteText(ws_->GetHeadwordAt(out.index));
      ws_->SetPosition(out.index, true);
    }
  }
  ShowRule(BaseFormStatus(*ws_, out));
  if (out.match == LookupOutcome::Match::kNone)
    ShowMiss(typed, out.text);
  else
    miss_markup_.clear();
}

void CForgiving::ShowRule(const std::u16string& text) {
  if (!rule_pane_) return;
  rule_pane_->setText(Q(text));
  rule_pane_->setVisible(!text.empty());
}

void CForgiving::ShowMiss(const std::u16string& typed, const std::u16string& key) {
  miss_.typed = typed;
  miss_.hits = others_.Search(typed);
  const SuggestResult found = Suggest(*ws_, key, false);
  if (found.source == SuggestSource::kNear && !build_tried_) idle_build_.start();
  miss_.suggestions.clear();
  for (const Suggestion& s : found.words)
    miss_.suggestions.push_back(ws_->GetWrittenHeadwordAt(s.index));
  ++serial_;
  const auto link = [this](const char* verb, size_t i, const QString& label) {
    const QUrl url = CommandLinks::Make(link_key_, QString::fromLatin1(verb),
                                        QStringLiteral("%1-%2").arg(serial_).arg(i));
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), label.toHtmlEscaped());
  };
  const QString word = Q(Trim(typed));
  const QString dict = Q(ws_->m_strName);
  QString html =
      QStringLiteral("<p class=\"no-entry\">%1</p>")
          .arg(QString::fromUtf8(kNoEntryText).arg(word.toHtmlEscaped(), dict.toHtmlEscaped()));
  if (!miss_.hits.empty()) {
    QStringList names;
    for (size_t i = 0; i < miss_.hits.size(); ++i)
      names << link("found-in", i, Q(miss_.hits[i].name));
    html += QStringLiteral("<p class=\"found-in\">%1 %2</p>")
                .arg(QString::fromUtf8(kFoundInText), names.join(QStringLiteral(", ")));
  }
  if (!miss_.suggestions.empty()) {
    QStringList words;
    for (size_t i = 0; i < miss_.suggestions.size(); ++i)
      words << link("suggest", i, Q(miss_.suggestions[i]));
    html += QStringLiteral("<p class=\"did-you-mean\">%1 %2</p>")
                .arg(QString::fromUtf8(kDidYouMeanText), words.join(QStringLiteral(", ")));
  }
  if (!ws_->read_only() && host_.add_word)
    html += QStringLiteral("<p class=\"add-word\">%1</p>")
                .arg(link("add", 0, QString::fromUtf8(kAddWordText).arg(word, dict)));
  miss_markup_ = html.toStdU16String();
  if (host_.show_entry) host_.show_entry(miss_markup_);
}

void CForgiving::OnLink(const QString& verb, const QString& argument) {
  // "SERIAL-INDEX": a link of an older miss does nothing.
  const QStringList parts = argument.split(u'-');
  bool ok_serial = false, ok_index = false;
  if (parts.size() != 2) return;
  const unsigned serial = parts[0].toUInt(&ok_serial);
  const size_t i = parts[1].toULongLong(&ok_index);
  if (!ok_serial || !ok_index || serial != serial_) return;
  if (verb == u"found-in" && i < miss_.hits.size()) {
    const Miss miss = miss_;  // the switch clears it
    OpenThere(miss.hits[i].dict, miss.typed);
  } else if (verb == u"suggest" && i < miss_.suggestions.size()) {
    if (input_) input_->LookupChosen(miss_.suggestions[i]);
  } else if (verb == u"add" && i == 0 && host_.add_word) {
    host_.add_word(Trim(miss_.typed));
  }
}

bool CForgiving::OpenThere(int k, const std::u16string& word) {
  const int from = config_->m_nCurDict;
  if (!host_.make_current || !host_.make_current(k)) return false;
  came_from_ = from;
  // The word is looked up there as typed; the script of the word must not
  // lead straight back.
  no_pick_ = true;
  if (input_) input_->LookupChosen(word);
  no_pick_ = false;
  return true;
}

bool CForgiving::FollowLink(const std::u16string& word) {
  if (busy_ || !input_) return false;
  std::vector<OtherHit> hits;
  {
    Busy busy(&busy_);
    hits = others_.Search(word);
  }
  if (hits.empty()) return false;
  if (hits.size() == 1) return OpenThere(hits.front().dict, word);
  // A dictionary made from another (a reversed one) links that one's
  // headwords: the link leads there when it has the word.
  const Settings settings = ReadSettings(env_, folder_);
  if (const auto it = settings.source.find(config_->CurrentDict().m_strName);
      it != settings.source.end()) {
    for (const OtherHit& hit : hits)
      if (hit.name == it->second) return OpenThere(hit.dict, word);
  }
  // The miss page of the word here, whose "Found in" line names them all;
  // the script of the word does not pick one of them.
  no_pick_ = true;
  input_->LookupChosen(word);
  no_pick_ = false;
  return true;
}

void CForgiving::StartIndexBuild() {
  if (building_ || build_tried_ || ws_->read_only() || !ws_->has_working_index()) return;
  // A finished worker stays joinable until joined, and assigning a new thread over it would end
  // the program.
  if (builder_.joinable()) builder_.join();
  build_tried_ = true;
  // The worker opens the dictionary on its own, in place: the word base
  // object of the window is not shared with another thread.
  AppConfig one = *config_;
  // The copy lists just the current dictionary, so its index becomes 0 whatever it was in the full
  // list.
  one.m_arrDicts = {config_->CurrentDict()};
  one.m_nCurDict = 0;
  // Set before the thread starts; set afterwards, it could overwrite the false of a quick worker
  // and block every later build.
  building_ = true;
  builder_ = std::thread([this, env = env_, folder = folder_, one = std::move(one)]() mutable {
    CWordString reader(env, folder, &one);
    if (reader.OpenForReading() && CheckSuggestIndex(reader) != SuggestIndexState::kCurrent)
      BuildSuggestIndex(reader);
    building_ = false;
  });
}

void CForgiving::WaitForIndex() {
  if (builder_.joinable()) builder_.join();
}

}  // namespace lexara
