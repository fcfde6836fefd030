/*
 * Turns JSON values into the typed fields of a layout's specs, and records misfits as messages.
 * The plain readers take a value, the element's path and the key, then either write out and return
 * true, or add a problem and return false with out unchanged. Since a failure is recorded rather
 * than thrown, callers can read on and gather more problems in one pass. ActionReader adds the
 * views that actions name to this shared state, so one reader object has to serve a whole
 * document.
 */
#pragma once
// The layout parser's readers, shared by the two files that parse layouts: the problems found so
// far, the readers of plain values (numbers, names, colours, eases, transitions) and the reader
// of action lists (LayoutActions.cpp). Elements and documents are read in Layout.cpp.

#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/ui/Layout.h"

namespace engine::ui::layoutread {

using json = nlohmann::json;

// The view is copied into a string because string_view has no operator+ with a literal here.
inline std::string Quote(std::string_view s) {
    return "'" + std::string(s) + "'";
}

struct EaseName {
    const char* name;
    Ease ease;
};
// Names are matched exactly, including case. A new ease also needs adding to the message in
// EaseValue, which lists the names by hand.
inline constexpr EaseName EASES[] = {
    {"linear", Ease::LINEAR},           {"inQuad", Ease::IN_QUAD},
    {"outQuad", Ease::OUT_QUAD},        {"inOutQuad", Ease::IN_OUT_QUAD},
    {"inCubic", Ease::IN_CUBIC},        {"outCubic", Ease::OUT_CUBIC},
    {"inOutCubic", Ease::IN_OUT_CUBIC}, {"outBack", Ease::OUT_BACK},
    {"outElastic", Ease::OUT_ELASTIC},
};

// Collects every problem of one document (at most 50, enough to go on with).
class ValueReader {
  public:
    explicit ValueReader(std::string origin) : origin_(std::move(origin)) {}

    // Add to it through Problem, which puts the origin in front and keeps the limit.
    std::vector<std::string> problems;

    // Builds one line from the origin, the element and the reason, such as "menu.json: element
    // 'Play': 'size' needs two numbers [x, y]". An empty where leaves out the element part.
    void Problem(std::string_view where, std::string_view what) {
        // Later problems are dropped without a mark, so a list of 50 may not be complete.
        if (problems.size() >= 50) {
            return;
        }
        std::string line = origin_;
        if (!where.empty()) {
            line += ": element " + Quote(where);
        }
        line += ": ";
        line += what;
        problems.push_back(std::move(line));
    }
    void DocProblem(std::string_view what) { Problem({}, what); }

    // ---- values ----

    bool Number(const json& v, std::string_view where, std::string_view key, float& out) {
        if (!v.is_number()) {
            Problem(where, Quote(key) + " needs a number");
            return false;
        }
        // Read as a double so that the range is tested before narrowing. A value too large for a
        // float never reaches the cast.
        double d = v.get<double>();
        // The limit applies to both signs and is itself allowed: 1e7 passes, 10000001 doesn't.
        // Callers with a narrower range, such as a wait, test that afterwards.
        if (!std::isfinite(d) || std::abs(d) > 1e7) {
            Problem(where, Quote(key) + " is out of range");
            return false;
        }
        out = static_cast<float>(d);
        return true;
    }
    bool Bool(const json& v, std::string_view where, std::string_view key, bool& out) {
        // Strict about the type: 1, 0 and "true" are refused.
        if (!v.is_boolean()) {
            Problem(where, Quote(key) + " needs true or false");
            return false;
        }
        out = v.get<bool>();
        return true;
    }
    bool String(const json& v, std::string_view where, std::string_view key, std::string& out) {
        // An empty text is accepted. Where a name is required, the caller adds NotEmpty.
        if (!v.is_string()) {
            Problem(where, Quote(key) + " needs a text");
            return false;
        }
        out = v.get<std::string>();
        return true;
    }
    bool Vec2(const json& v, std::string_view where, std::string_view key, Vector2& out,
              bool allowScalar = false) {
        // With allowScalar one number serves both axes, so 2 becomes {2, 2}. Without it, a lone
        // number falls through to the message about [x, y].
        if (allowScalar && v.is_number()) {
            float f = 0;
            if (!Number(v, where, key, f)) {
                return false;
            }
            out = {f, f};
            return true;
        }
        // The size is tested before the elements are touched, as indexing past the end of a const
        // array is undefined. A wrong shape gets this message, while a number out of range gets
        // the one from Number.
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
            Problem(where, Quote(key) + " needs two numbers [x, y]");
            return false;
        }
        // Read into locals so that out is never half written: for [5, 1e8], x succeeds, y fails
        // and out keeps its old value.
        float x = 0, y = 0;
        if (!Number(v[0], where, key, x) || !Number(v[1], where, key, y)) {
            return false;
        }
        out = {x, y};
        return true;
    }
    bool ColorValue(const json& v, std::string_view where, std::string_view key, Color& out) {
        auto c = ParseColor(v);
        if (!c) {
            Problem(where,
                    Quote(key) + " needs a colour (\"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a])");
            return false;
        }
        out = *c;
        return true;
    }
    bool EaseValue(const json& v, std::string_view where, Ease& out) {
        if (v.is_string()) {
            for (const auto& e : EASES) {
                if (v.get<std::string>() == e.name) {
                    out = e.ease;
                    return true;
                }
            }
        }
        // Reached both by values that aren't text and by names not in the table. out keeps the
        // ease it had.
        Problem(where, "unknown ease " + v.dump() +
                           " (linear, inQuad, outQuad, inOutQuad, inCubic, outCubic, "
                           "inOutCubic, outBack, outElastic)");
        return false;
    }

    // Overwrites only what the value states, so duration and ease keep what the caller put in out.
    // For example, {"type": "slideUp", "duration": 0.5} sets SLIDE, {0, 1} and 0.5, and leaves the
    // ease alone.
    bool Transition(const json& v, std::string_view where, TransitionSpec& out) {
        std::string type;
        if (v.is_string()) {
            type = v.get<std::string>();
        } else if (v.is_object()) {
            // Only collects the type's name and leaves the matching until after the loop, so the
            // keys may come in any order. An object without "type" ends up with an empty name and
            // is reported as an unknown transition.
            for (const auto& [k, val] : v.items()) {
                if (k == "type") {
                    String(val, where, "type", type);
                } else if (k == "duration") {
                    float d = 0;
                    if (Number(val, where, "duration", d)) {
                        if (d < 0 || d > 10) {
                            Problem(where, "a transition lasts 0 to 10 seconds");
                        }
                        out.duration = d;
                    }
                } else if (k == "ease") {
                    EaseValue(val, where, out.ease);
                } else {
                    // The loop goes on after a stray key, so the others are still read and
                    // checked.
                    Problem(where, "a transition has no " + Quote(k));
                }
            }
        } else {
            Problem(where, "a transition is a name or {\"type\": ..., \"duration\": ...}");
            return false;
        }
        using T = TransitionSpec::Type;
        // Shared by both forms, so a bare name and an object's "type" accept the same words.
        // Direction is written only for slides, with y pointing up: slideUp is {0, 1}.
        if (type == "none") {
            out.type = T::NONE;
        } else if (type == "fade") {
            out.type = T::FADE;
        } else if (type == "scale") {
            out.type = T::SCALE;
        } else if (type == "slideLeft") {
            out.type = T::SLIDE;
            out.direction = {-1, 0};
        } else if (type == "slideRight") {
            out.type = T::SLIDE;
            out.direction = {1, 0};
        } else if (type == "slideUp") {
            out.type = T::SLIDE;
            out.direction = {0, 1};
        } else if (type == "slideDown") {
            out.type = T::SLIDE;
            out.direction = {0, -1};
        } else {
            Problem(where, "unknown transition " + Quote(type) +
                               " (none, fade, scale, slideLeft, slideRight, slideUp, slideDown)");
            return false;
        }
        return true;
    }

    // Meant to follow String with &&, so that a value of the wrong type isn't also reported as
    // empty.
    bool NotEmpty(const std::string& s, std::string_view where, std::string_view key) {
        if (s.empty()) {
            Problem(where, Quote(key) + " needs a name");
            return false;
        }
        return true;
    }

  protected:
    std::string origin_;
};

// Action lists: {"send": ...}, {"call": "Component.Method"}, {"loadScene": ...} and the rest,
// each checked against what it names (a registered component and method, an argument type).
class ActionReader : public ValueReader {
  public:
    using ValueReader::ValueReader;

    // where is the path of the element that holds the list. It goes into the messages and into
    // each action kept.
    void Actions(const json& v, std::string_view where, std::string_view key, ActionList& out);
    // Use out only when this returns true.
    bool Action(const json& a, std::string_view where, ActionSpec& out);

  protected:
    // The views that show and hide actions name, with where they were named; the document
    // checks them once all its views are known.
    std::vector<std::pair<std::string, std::string>> viewRefs_;

  private:
    bool Call(const json& a, std::string_view where, ActionSpec& out);
};

}  // namespace engine::ui::layoutread
