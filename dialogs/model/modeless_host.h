// What shows the modeless windows (tool palettes that stay open beside the
// views while their owner works): one host for the program, as with the
// modal dialogs.
//
//   ModelessDialog          a model shown modelessly; the host paints it
//   ModelessHost            show or hide, repaint, forget when it goes
//   modelessHost            the installed host (the headless one by default)
//   installModelessHost     installs another one; returns the previous
//   HeadlessModelessHost    keeps each model's visibility and counts its
//                           repaints, so that tests see them
#pragma once

#include <map>

class ModelessDialog {
public:
    virtual ~ModelessDialog();
};

class ModelessHost {
public:
    virtual ~ModelessHost() = default;
    // Shows without taking the focus from the views, or hides.
    virtual void Show(ModelessDialog& dialog, bool show) = 0;
    virtual bool IsShown(const ModelessDialog& dialog) const = 0;
    virtual void Repaint(ModelessDialog& dialog) = 0;
    // The model is about to be destroyed: its window goes with it.
    virtual void Forget(ModelessDialog& dialog) = 0;
};

ModelessHost& modelessHost();
// Installs `host` (not owned; null restores the headless default) and
// returns the previous one.
ModelessHost* installModelessHost(ModelessHost* host);

class HeadlessModelessHost : public ModelessHost {
public:
    void Show(ModelessDialog& dialog, bool show) override { shown_[&dialog] = show; }
    bool IsShown(const ModelessDialog& dialog) const override
    {
        const auto it = shown_.find(&dialog);
        return it != shown_.end() && it->second;
    }
    void Repaint(ModelessDialog& dialog) override { ++repaints_[&dialog]; }
    void Forget(ModelessDialog& dialog) override
    {
        shown_.erase(&dialog);
        repaints_.erase(&dialog);
    }
    int Repaints(const ModelessDialog& dialog) const
    {
        const auto it = repaints_.find(&dialog);
        return it == repaints_.end() ? 0 : it->second;
    }

private:
    std::map<const ModelessDialog*, bool> shown_;
    std::map<const ModelessDialog*, int> repaints_;
};
