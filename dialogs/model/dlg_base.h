// The common bases of the option and numeric input dialogs, and the rule
// for Enter in their edit fields that they share.
//
//   CDlgBase          a CjxDialog whose edit fields' Enter takes every
//                     field: once the field's own text passed, all fields
//                     are saved into the values; the focus moves on only
//                     when that save worked, else it stays (the field that
//                     refused has said why)
//   CDlgInputBase     the same rule for the parallel-line, polygon and
//                     rectangle dialogs, whose faces also open at the
//                     shared dialog position and leave theirs there
//   FieldExchangeMaker  how a host makes an exchange over the fields it
//                     shows (a Qt face: a QtFieldExchange over itself)
//   DlgBaseEditOwner  the owner of a dialog's edit fields with that rule:
//                     a CDlgBase saves through the host's exchange; any
//                     other dialog, or a host without a maker, is answered
//                     as JxDialogEditOwner answers (handled, focus stays)
//
// The rule lives here rather than in the faces because the owner that
// applies it (JxDialogRules) lies below the faces' exchange: the face hands
// the owner a maker instead.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "dialogs/model/jx_dialog.h"

// Adds no operations of its own: being one is what selects the rule.
class CDlgBase : public CjxDialog {
public:
    using CjxDialog::CjxDialog;
};

class CDlgInputBase : public CDlgBase {
public:
    using CDlgBase::CDlgBase;
};

using FieldExchangeMaker = std::function<std::unique_ptr<DataExchange>(ExchangeMode)>;

class DlgBaseEditOwner : public JxDialogEditOwner {
public:
    explicit DlgBaseEditOwner(CjxDialog& dialog) : JxDialogEditOwner(dialog), dialog_(dialog) {}

    void SetFieldExchange(FieldExchangeMaker maker) { maker_ = std::move(maker); }

    // True (handled, the focus stays) unless a CDlgBase saved every field.
    bool OnEditEnter(CjxEdit& edit) override;
    // A CDlgBase with the face's field exchange takes Enter in every field.
    bool TakesEnter(const CjxEdit& edit) const override;

private:
    CjxDialog& dialog_;
    FieldExchangeMaker maker_;
};
