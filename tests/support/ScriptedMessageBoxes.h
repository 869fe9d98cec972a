#pragma once
// Message boxes for tests: records every box and answers questions from a script.
#include "app/MessageBoxes.h"
#include "app/UrlOpener.h"

#include <deque>
#include <string>
#include <vector>

namespace telvan::test {

struct ShownBox
{
    enum class Kind { Error, Warning, Question, Unsaved, Information, ImportPreview } kind;
    std::string text;
    bool operator==(const ShownBox&) const = default;
};

class ScriptedMessageBoxes : public MessageBoxes
{
public:
    void error(const std::string& text) override { shown.push_back({ShownBox::Kind::Error, text}); }
    void warning(const std::string& text) override
    {
        shown.push_back({ShownBox::Kind::Warning, text});
    }
    void information(const std::string& text) override
    {
        shown.push_back({ShownBox::Kind::Information, text});
    }
    bool question(const std::string& text) override
    {
        shown.push_back({ShownBox::Kind::Question, text});
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    // Without a scripted answer the changes are discarded, as a window closed by a test expects.
    UnsavedChoice unsavedChanges(const std::string& text, const std::string&, const std::string&,
                                 const std::string&) override
    {
        shown.push_back({ShownBox::Kind::Unsaved, text});
        if (unsavedAnswers.empty())
            return UnsavedChoice::Discard;
        const UnsavedChoice answer = unsavedAnswers.front();
        unsavedAnswers.pop_front();
        return answer;
    }

    // Without a scripted answer an import is cancelled.
    ImportChoice importPreview(const ImportPreview& preview) override
    {
        shown.push_back({ShownBox::Kind::ImportPreview, preview.text});
        previews.push_back(preview);
        if (importAnswers.empty())
            return ImportChoice::Cancel;
        const ImportChoice answer = importAnswers.front();
        importAnswers.pop_front();
        return answer;
    }

    std::vector<ShownBox> shown;
    std::vector<ImportPreview> previews;
    std::deque<ImportChoice> importAnswers;
    std::deque<bool> answers;
    std::deque<UnsavedChoice> unsavedAnswers;
};

class RecordingUrlOpener : public UrlOpener
{
public:
    bool open(const std::string& url) override
    {
        opened.push_back(url);
        return canOpen;
    }
    std::vector<std::string> opened;
    // False plays a system without a browser or file manager.
    bool canOpen = true;
};

} // namespace telvan::test
