#pragma once
// Pieces the two parameter edit dialogs share: the page and controls they
// build for one parameter, the number reading and conversion of a typed text,
// the key filter of a value field, and the calls into the data core's set
// operations (always with confirmation and the progress window).

#include "DataModel.h"
#include "PRMGRP2.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>

class QComboBox;
class QDialog;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QTabWidget;
class QWidget;

struct TEditLimits {
    QString Minimum;
    QString Maximum;
};

// The information box of the program (OK only).
void Edit_Information(QWidget *parent, const QString &text);

// The frame of an edit dialog (fixed size, title and close button only) with
// the hidden controls that only lend their fonts to the built ones.
void Prepare_Edit_Dialog(QDialog *dialog, std::initializer_list<QWidget *> fontTemplates);
// Only the two drive slots can be edited; otherwise the user is told so.
bool Edit_Slot_Valid(QWidget *parent, int32_t slot);
// Help of the edit dialogs (topic "Edit_Parameters"), when a hook is set.
void Edit_Help(const std::function<void(const QString &topic)> &hook);

// The tab sheet "GROUP_1" with its pale background; its caption is kept in the
// sheet's "Caption" property for the caller to add it to the page control.
QWidget *Build_Edit_Sheet(QTabWidget *tabs, const QString &caption);
// Name of the parameter's group item (empty when it has none).
QString Group_Item_Name(const Drive_Prm_Array &drive, const PRM_Rec &p);
// "Label_" + index: code and name, word-wrapped, at 8, 28, 400 wide.
QLabel *Build_Name_Label(QWidget *sheet, const QLabel *fontTemplate, const PRM_Rec &p, int32_t index);
// "Edt_" + index at left, top 25; white, the font of the template.
QLineEdit *Build_Value_Edit(QWidget *sheet, const QLabel *fontTemplate, int32_t index, int left, int width);
// "Cmb_" + index at left, top 25; white, a fixed list until made editable.
QComboBox *Build_Value_Combo(QWidget *sheet, const QLabel *fontTemplate, int32_t index, int left, int width);

// Clears the parameter's links to the controls a dialog is about to destroy
// (only links that point at those controls).
void Forget_Edit_Links(const Drive_Prm_Array *drive, int32_t index, const QObject *edit, const QObject *combo,
                       const QObject *label);
// Removes every page of the page control with the controls on it.
void Clear_Edit_Pages(QTabWidget *tabs);
// Clears the parameter's links to the dialog's value controls, forgets them
// and removes the pages they stand on.
void Clear_Edit_Page(QTabWidget *tabs, const Drive_Prm_Array *drive, int32_t index, QLineEdit *&edit,
                     QComboBox *&combo, QLabel *&label);
// Links the parameter to the value controls built for it.
void Link_Edit_Controls(PRM_Rec &p, QLineEdit *edit, QComboBox *combo, QLabel *label);
// The parameter's value is typed into a text field (not chosen from a list):
// edit kind 1, or no list kind (2, 3 and, where listKind6 holds, 6) and no
// selection list. In the edit dialog a selection list without entries counts
// as none, for kind 2 too.
bool Edit_In_Text_Field(const PRM_Rec &p, bool listKind6);
// Shows the working value in the text field, or fills the list (the user
// parameters for kind 3) and chooses the working value's item; returns that
// item's position (-1: none, or a text field).
int32_t Show_Working_Value(int32_t slot, int32_t index, const PRM_Rec &p, bool textField, QLineEdit *edit,
                           QComboBox *combo);
// "Ext_" + index: a black label in the template's font at x, y.
QLabel *Build_Ext_Label(QWidget *sheet, const QLabel *fontTemplate, int32_t index, const QString &text, int x, int y);
// The conversion of a text field when it is left: its parameter comes from the
// field's Tag; an unknown one shows "ERROR" on red. A valid number goes to
// target; a text that is no number is replaced by the text of target, the
// last valid number of the field.
void Check_Field_Range(QLineEdit *edit, const Drive_Prm_Array *drive, int32_t slot, TScriptableInteger &target);
// The field's value when the dialog is filled: the parameter's previous value.
void Start_Field_Value(const PRM_Rec &p, TScriptableInteger &target);
// The formatted text of a raw value of the parameter (without unit).
QString Value_Text(int32_t slot, int32_t index, int32_t raw);

// The committed limits of the parameter as formatted texts.
TEditLimits Edit_Limits(int32_t slot, int32_t index);
// The formatted working value (without unit).
QString Working_Value_Text(int32_t slot, int32_t index);
int32_t Fill_List_Combo(int32_t slot, int32_t index, QComboBox *combo);
int32_t Fill_User_Combo(int32_t slot, int32_t index, QComboBox *combo);

// Converts a typed text into target (never into the parameter) and rewrites
// the text: the nearer limit outside the limits, the formatted previous value
// for a text that is no number.
int32_t Convert_Field_Text(int32_t slot, int32_t index, QString &text, TScriptableInteger &target);
bool Read_Decimal(const QString &text, double &number);
bool Read_Hexadecimal(const QString &text, double &number);

// The set operations of the dialogs.
int32_t Store_Scaled(int32_t slot, Drive_Prm_Array &drive, int32_t index, double number);
int32_t Store_List_Combo(int32_t slot, Drive_Prm_Array &drive, int32_t index);
int32_t Store_User_Combo(int32_t slot, Drive_Prm_Array &drive, int32_t index);

// The parameter is shown at the drive's control method (its class character
// there is "1"-"9" or "A"-"F").
bool Shown_At_Control_Method(const Drive_Prm_Array &drive, const PRM_Rec &p);
// Option: offer "&Save Working Value" beside the write button when online.
bool Two_Save_Buttons_Option();

// What a typed key does in a value field: keys without a character (arrows,
// delete) and shortcuts pass; characters go through the decimal or
// hexadecimal filter; a character that would make the text longer than
// maxLength (0: no limit) is swallowed.
TKeyVerdict Typed_Key_Verdict(const QKeyEvent *key, bool hex, const QLineEdit *field, int maxLength);
