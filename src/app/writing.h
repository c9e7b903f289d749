// The writing tools' share of the application: the missed words of the
// current dictionary (kept while the user types, written on a timer, on a
// switch of dictionary and at exit), and the keys of the main edit box
// that undo and redo.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <string>

#include "wordbase/missed_words.h"

class QLineEdit;
class QMenu;

namespace lexara {

class CCorvaneApp;
class CMainFrame;

// The main window's Edit menu.
QMenu* FrameEditMenu(CMainFrame* frame);
// What the word editor shows as its context menu: the Edit menu's Paste,
// Copy and word commands (the same actions), without Undo, Redo and Find
// in Entries. Owned by the frame.
QMenu* EditorContextMenu(CMainFrame* frame);

// A text must stay this long in the main edit box, unchanged and found
// neither as a headword nor as a base form, to count as missed: what is
// typed on the way to a word does not.
inline constexpr int kMissedHoldMs = 1000;

class CMissedWordsKeeper : public QObject {
  Q_OBJECT

 public:
  explicit CMissedWordsKeeper(CCorvaneApp* app);
  ~CMissedWordsKeeper() override;

  // Watches the main edit box.
  void Watch(QLineEdit* edit);
  // A dictionary has been opened: the list of the one before it is written
  // (unless it was deleted meanwhile) and this one's is read.
  void DictionaryOpened();
  // An entry was stored under headword.
  void EntryStored(const std::u16string& headword);
  // Writes the list now when it changed.
  void FlushNow();
  // The list of the open dictionary (null before the first open).
  MissedWords* List() { return list_.get(); }
  // How long a text must rest in the box (kMissedHoldMs; a test shortens it).
  void SetHoldInterval(int ms) { hold_.setInterval(ms); }

 private:
  void Held();

  CCorvaneApp* app_;
  QPointer<QLineEdit> edit_;
  std::unique_ptr<MissedWords> list_;
  std::u16string name_;  // the dictionary list_ belongs to
  QTimer hold_;
  QTimer flush_;
};

}  // namespace lexara
