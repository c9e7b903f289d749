// Select Dictionary: the list of installed dictionaries, where the user
// chooses the current one and manages them. The main window follows the
// selection while the dialog is open; OK keeps it, Cancel returns to the
// dictionary that was current when the dialog opened.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <string>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace lexara {

class DictionaryHost;
class CDictInfo;

class CSelectDictionary : public QDialog {
  Q_OBJECT

 public:
  // Opens on the current dictionary: the list filled, its line selected,
  // the info text shown.
  explicit CSelectDictionary(DictionaryHost* host, QWidget* parent = nullptr);

  // m_nCurDict when the dialog opened.
  int32_t m_nStartDict = 0;

  // Empties the list and adds the name of every record, in order.
  void FillDictList();
  // The description of the current dictionary in static 1044.
  void UpdateDictInfo();
  // Makes the selected line the current dictionary and opens it. False when
  // it could not be opened (the dialog stays usable, the info text as it
  // was).
  bool SwitchDictionary();
  void DeleteDictionary();
  // Shows "Incorrect name!" for a record whose name is not a valid one.
  bool RefusedName(const CDictInfo& dict);
  void CleanDictionary();

  // The questions of Delete and Clean for a record.
  static QString DeleteQuestion(const CDictInfo& dict);
  static QString CleanQuestion(const CDictInfo& dict);
  // The info text for a record and an entry count.
  static QString DictInfoText(const CDictInfo& dict, uint64_t word_count);

  // The Hunspell dictionaries offered: "none", then those installed in
  // the folder (with a trailing '/'); the box is filled again from it.
  void SetHunspellFolder(const std::string& folder);
  // Shows the current dictionary's choice in the Hunspell box.
  void UpdateHunspellBox();

  QListWidget* DictList() const { return list_; }
  QComboBox* HunspellBox() const { return hunspell_; }
  QLabel* InfoText() const { return info_; }
  QPushButton* Button(int id) const;

 public slots:
  // OK (button 1, a double click in the list) and Cancel (button 2, Esc,
  // the close box).
  void accept() override;
  void reject() override;

 protected:
  // Each new layout of the controls (a new font, a new info text) and each
  // new width renews the smallest size.
  bool event(QEvent* event) override;

 private:
  // The smallest size at which every control has its room, the lines of
  // the info text as wrapped at the current width too (which the layout
  // does not count in).
  void UpdateMinimumSize();
  void SelectLine(int line);
  int SelectedLine() const;
  void OnNewDictionary();
  void OnInfo();
  void OnUpCase();
  void OnInputFont();
  void OnOutputFont();
  void OnUpdateFromFile();
  void OnHelp();
  // A choice in the Hunspell box, stored in "Lexara.json".
  void OnHunspellChosen(int index);

  DictionaryHost* host_;
  QListWidget* list_ = nullptr;
  QLabel* info_ = nullptr;
  QComboBox* hunspell_ = nullptr;
  std::string hunspell_folder_;
};

}  // namespace lexara
