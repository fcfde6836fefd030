// Reading layout files into layout specs; nothing is built from a file with a problem.
//
// Sections (search for "// ---- NAME"):
//   keys      the members each element kind takes, anchor names
//   elements  images, texts, anchors, components, animator triggers, element trees
//   documents scene layouts and templates, popup settings, the view references
//   entry     colours, Layouts::Parse / ParseText / LoadFile, the layout folder
// Values and action lists are read by LayoutReader.h and LayoutActions.cpp.

#include "engine/ui/Layout.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "engine/io/Files.h"
#include "engine/ui/Components.h"
#include "engine/ui/LayoutReader.h"

namespace engine::ui {
namespace {

using json = nlohmann::json;

// ---- keys ----

const std::set<std::string, std::less<>> COMMON_KEYS = {
    "name",   "kind",  "anchor",        "pivot",      "position", "size",     "scale", "rotation",
    "active", "alpha", "raycastTarget", "components", "triggers", "children", "about"};
// The set serves three checks: the keys Element allows, the keys Part allows, and whether an
// element gets an image at all. A key added here also needs a branch in Image, because without one
// it is accepted and then silently ignored.
const std::set<std::string, std::less<>> IMAGE_KEYS = {
    "sprite",         "color",      "imageType",  "borderScale",
    "preserveAspect", "fillAmount", "fillMethod", "additive"};
// "color" is in this set and in IMAGE_KEYS, so the key alone does not tell whether it tints an
// image or a text. Element decides that by the element's kind.
const std::set<std::string, std::less<>> TEXT_KEYS = {
    "text",          "font", "fontSize",    "color",  "align",
    "verticalAlign", "wrap", "lineSpacing", "shadow", "shadowOffset"};
// These come on top of the image keys for a button. "label" has no branch in Element's main key
// loop; it is turned into a child after the explicit children are read.
const std::set<std::string, std::less<>> BUTTON_KEYS = {"interactable", "onClick", "pulse",
                                                        "label"};
// A slider takes none of the image keys directly. Its pictures are the three parts "background",
// "fill" and "handle", each an object of image keys read by Part.
const std::set<std::string, std::less<>> SLIDER_KEYS = {
    "interactable",   "min",        "max",  "value", "wholeNumbers",
    "onValueChanged", "background", "fill", "handle"};
const std::set<std::string, std::less<>> VIEW_KEYS = {
    "shown", "show", "hide", "onShown", "onShowFinished", "onHidden", "onBack"};
// A canvas also accepts the common keys, but Element overwrites its anchors, pivot, position and
// size after reading them.
const std::set<std::string, std::less<>> CANVAS_KEYS = {"sortingOrder", "sortingLayer"};

// Anchors are fractions of the parent, with x growing to the right and y growing upwards, so "top"
// has y = 1.
struct AnchorName {
    const char* name;
    Vector2 min, max;
    // True where min and max are the same point. Element then copies that point into the pivot
    // when the layout gives none, so the flag has to agree with the two vectors.
    bool point;
};
// Anchor searches this table from the top and takes the first match, so a name should occur once.
// "middle" is a second name for "center". The list of names in Anchor's error message is written
// by hand and has to be kept in step with new rows.
constexpr AnchorName ANCHORS[] = {
    {"center", {0.5f, 0.5f}, {0.5f, 0.5f}, true},
    {"middle", {0.5f, 0.5f}, {0.5f, 0.5f}, true},
    {"top", {0.5f, 1.0f}, {0.5f, 1.0f}, true},
    {"bottom", {0.5f, 0.0f}, {0.5f, 0.0f}, true},
    {"left", {0.0f, 0.5f}, {0.0f, 0.5f}, true},
    {"right", {1.0f, 0.5f}, {1.0f, 0.5f}, true},
    {"top-left", {0.0f, 1.0f}, {0.0f, 1.0f}, true},
    {"top-right", {1.0f, 1.0f}, {1.0f, 1.0f}, true},
    {"bottom-left", {0.0f, 0.0f}, {0.0f, 0.0f}, true},
    {"bottom-right", {1.0f, 0.0f}, {1.0f, 0.0f}, true},
    {"stretch", {0.0f, 0.0f}, {1.0f, 1.0f}, false},
    {"stretch-top", {0.0f, 1.0f}, {1.0f, 1.0f}, false},
    {"stretch-bottom", {0.0f, 0.0f}, {1.0f, 0.0f}, false},
    {"stretch-middle", {0.0f, 0.5f}, {1.0f, 0.5f}, false},
    {"stretch-left", {0.0f, 0.0f}, {0.0f, 1.0f}, false},
    {"stretch-right", {1.0f, 0.0f}, {1.0f, 1.0f}, false},
};

using layoutread::ActionReader;
using layoutread::Quote;

// Collects every problem of one document; nothing is built from a document with problems.
// Plain values and actions are read by the readers it builds on (LayoutReader.h).
class Parser : public ActionReader {
  public:
    using ActionReader::ActionReader;

    // ---- elements ----

    void Image(const json& e, std::string_view where, ImageSpec& out) {
        // Marks the image as wanted even when no key below matches, so a plain image element with
        // no sprite still gets one. The object passed in is the whole element or a slider part;
        // keys that belong to something else fall through without a message, because the callers
        // check the key names.
        out.present = true;
        for (const auto& [k, v] : e.items()) {
            if (k == "sprite") {
                // A null sprite is accepted as "no sprite" and empties the name, where other
                // values have to pass String.
                if (v.is_null()) {
                    out.sprite.clear();
                } else {
                    String(v, where, k, out.sprite);
                }
            } else if (k == "color") {
                Color c;
                // The colour is read into a local first, so an unreadable value leaves the spec's
                // colour as it was.
                if (ColorValue(v, where, k, c)) {
                    out.color = c;
                }
            } else if (k == "imageType") {
                std::string t;
                if (String(v, where, k, t)) {
                    if (t == "simple") {
                        out.type = ImageType::SIMPLE;
                    } else if (t == "sliced") {
                        out.type = ImageType::SLICED;
                    } else if (t == "filled") {
                        out.type = ImageType::FILLED;
                    } else {
                        // The spec keeps its earlier type here. That never reaches a built
                        // element, because one recorded problem makes Document return null.
                        Problem(where,
                                "unknown imageType " + Quote(t) + " (simple, sliced, filled)");
                    }
                }
            } else if (k == "borderScale") {
                Number(v, where, k, out.borderScale);
            } else if (k == "preserveAspect") {
                Bool(v, where, k, out.preserveAspect);
            } else if (k == "fillAmount") {
                Number(v, where, k, out.fillAmount);
            } else if (k == "fillMethod") {
                std::string m;
                if (String(v, where, k, m)) {
                    if (m == "horizontal") {
                        out.fillMethod = FillMethod::HORIZONTAL;
                    } else if (m == "vertical") {
                        out.fillMethod = FillMethod::VERTICAL;
                    } else {
                        Problem(where,
                                "unknown fillMethod " + Quote(m) + " (horizontal, vertical)");
                    }
                }
            } else if (k == "additive") {
                Bool(v, where, k, out.additive);
            }
        }
    }

    // A slider part: {"sprite": ..., "color": ...}.
    void Part(const json& v, std::string_view where, std::string_view key, ImageSpec& out) {
        // Returning here matters: the loop and Image below walk the members of an object, and a
        // bare string such as "ui/Panel" has none.
        if (!v.is_object()) {
            Problem(where, Quote(key) + " needs an image, such as {\"sprite\": \"ui/Panel\"}");
            return;
        }
        for (const auto& [k, val] : v.items()) {
            // Image ignores keys it does not know, so misspelt ones have to be caught here. For a
            // whole element the same job is done by the allowed check in Element.
            if (IMAGE_KEYS.count(k) == 0) {
                Problem(where, Quote(key) + " has no " + Quote(k));
            }
        }
        // Runs even after an unknown key was reported, so that bad values in the same part are
        // listed in the same pass.
        Image(v, where, out);
    }

    // Called with the whole element object for the text kind only. Keys such as "name" or "anchor"
    // match no branch here and are skipped, since Element handles them. The alignment words are
    // compared exactly, so "Left" is reported as unknown.
    void Text(const json& e, std::string_view where, TextSpec& out) {
        out.present = true;
        for (const auto& [k, v] : e.items()) {
            if (k == "text") {
                String(v, where, k, out.text);
            } else if (k == "font") {
                String(v, where, k, out.style.font);
            } else if (k == "fontSize") {
                // The range is tested only when a number was read, which avoids a second message
                // about the same value. Both ends are allowed: 1 and 1000 pass, 0.5 and 1001 are
                // reported.
                if (Number(v, where, k, out.style.size) &&
                    (out.style.size < 1 || out.style.size > 1000)) {
                    Problem(where, "a font size is 1 to 1000");
                }
            } else if (k == "color") {
                ColorValue(v, where, k, out.color);
            } else if (k == "align") {
                std::string a;
                if (String(v, where, k, a)) {
                    if (a == "left") {
                        out.style.align = TextAlign::LEFT;
                    } else if (a == "center") {
                        out.style.align = TextAlign::CENTER;
                    } else if (a == "right") {
                        out.style.align = TextAlign::RIGHT;
                    } else {
                        Problem(where, "unknown align " + Quote(a) + " (left, center, right)");
                    }
                }
            } else if (k == "verticalAlign") {
                std::string a;
                if (String(v, where, k, a)) {
                    if (a == "top") {
                        out.style.verticalAlign = TextVerticalAlign::TOP;
                    } else if (a == "middle") {
                        out.style.verticalAlign = TextVerticalAlign::MIDDLE;
                    } else if (a == "bottom") {
                        out.style.verticalAlign = TextVerticalAlign::BOTTOM;
                    } else {
                        Problem(where,
                                "unknown verticalAlign " + Quote(a) + " (top, middle, bottom)");
                    }
                }
            } else if (k == "wrap") {
                Bool(v, where, k, out.style.wrap);
            } else if (k == "lineSpacing") {
                Number(v, where, k, out.style.lineSpacing);
            } else if (k == "shadow") {
                Color c;
                // The shadow is set only from a readable colour, so a text without this key keeps
                // the spec's default for it.
                if (ColorValue(v, where, k, c)) {
                    out.shadow = c;
                }
            } else if (k == "shadowOffset") {
                Vec2(v, where, k, out.shadowOffset);
            }
        }
    }

    // Accepts three forms: a name from ANCHORS, one point [x, y], or an object with both corners.
    // pointName reports whether a named single point was used, which is what lets Element place
    // the pivot. It is cleared first, so an unknown name, an array or an object leaves it false.
    void Anchor(const json& v, std::string_view where, ElementSpec& out, bool& pointName) {
        pointName = false;
        if (v.is_string()) {
            for (const auto& a : ANCHORS) {
                if (v.get<std::string>() == a.name) {
                    out.anchorMin = a.min;
                    out.anchorMax = a.max;
                    pointName = a.point;
                    return;
                }
            }
            Problem(where, "unknown anchor " + Quote(v.get<std::string>()) +
                               " (center, top, bottom, left, right, top-left, top-right, "
                               "bottom-left, bottom-right, stretch, stretch-top, stretch-bottom, "
                               "stretch-middle, stretch-left, stretch-right)");
        } else if (v.is_array()) {
            Vector2 p;
            // One point sets both corners, giving an unstretched anchor. The pivot is not moved in
            // this form: [0.5, 1] anchors like "top" but leaves the pivot at its default, while
            // the name "top" also moves the pivot to (0.5, 1).
            if (Vec2(v, where, "anchor", p)) {
                out.anchorMin = out.anchorMax = p;
            }
        } else if (v.is_object()) {
            // Exactly two members are required, so an extra key is reported as well as a missing
            // one. The early return is needed because operator[] on a const json object must not
            // be used with a key that is absent.
            bool ok = v.size() == 2 && v.contains("min") && v.contains("max");
            if (!ok) {
                Problem(where, "an anchor object is {\"min\": [x, y], \"max\": [x, y]}");
                return;
            }
            Vec2(v["min"], where, "anchor min", out.anchorMin);
            Vec2(v["max"], where, "anchor max", out.anchorMax);
        } else {
            Problem(where, "'anchor' needs a name, [x, y] or {\"min\": ..., \"max\": ...}");
        }
    }

    // Takes a list whose entries are either a bare type name or an object with "type" and optional
    // "fields". Each entry is checked against the component registry while parsing, so the result
    // depends on which components are registered at that moment. LoadFile therefore compares the
    // registry's generation before it reuses a layout.
    void Components_(const json& v, std::string_view where, ElementSpec& out) {
        if (!v.is_array()) {
            Problem(where, "'components' needs a list");
            return;
        }
        for (const auto& c : v) {
            ComponentSpec desc;
            if (c.is_string()) {
                // The short form "Name" means the same as {"type": "Name"} with no fields.
                desc.type = c.get<std::string>();
            } else if (c.is_object() && c.contains("type") && c["type"].is_string()) {
                desc.type = c["type"].get<std::string>();
                for (const auto& [k, val] : c.items()) {
                    if (k == "fields") {
                        if (!val.is_object()) {
                            Problem(where, "'fields' of " + Quote(desc.type) + " needs an object");
                        } else {
                            desc.fields = val;
                        }
                    } else if (k != "type") {
                        // An unknown member is reported but the entry is still examined, so
                        // mistakes in its type and field names show up in the same pass.
                        Problem(where, "a component has a type and fields, not " + Quote(k));
                    }
                }
            } else {
                Problem(where, "a component is a name or {\"type\": NAME, \"fields\": {...}}");
                continue;
            }
            const ComponentType* type = Components::Find(desc.type);
            // Without a registered type there is nothing to check the field names against, so the
            // entry is dropped after this one message.
            if (type == nullptr) {
                Problem(where, "no component " + Quote(desc.type) + " is registered");
                continue;
            }
            // Only the names of the fields are checked here; their values go into the spec as raw
            // JSON.
            for (const auto& [field, val] : desc.fields.items()) {
                if (!type->HasField(field)) {
                    Problem(where, Quote(desc.type) + " has no field " + Quote(field));
                }
            }
            out.components.push_back(std::move(desc));
        }
    }

    // Each member of the object is one trigger, keyed by its name, with a list of tracks and
    // optional "unscaled" and "onDone". A trigger that is not an object is skipped after its
    // message, and the others are still read.
    void Triggers(const json& v, std::string_view where, ElementSpec& out) {
        if (!v.is_object()) {
            Problem(where, "'triggers' needs an object of trigger names");
            return;
        }
        for (const auto& [name, t] : v.items()) {
            TriggerSpec desc;
            desc.trigger.name = name;
            if (!t.is_object()) {
                Problem(where, "trigger " + Quote(name) + " needs {\"tracks\": [...]}");
                continue;
            }
            for (const auto& [k, val] : t.items()) {
                if (k == "tracks") {
                    if (!val.is_array()) {
                        Problem(where, "trigger " + Quote(name) + ": 'tracks' needs a list");
                        // Leaves only this key; the loop goes on with the trigger's remaining
                        // keys.
                        continue;
                    }
                    for (const auto& track : val) {
                        Tween tw;
                        // A track that fails is left out of the list, and the reading goes on so
                        // that faults in later tracks are reported too.
                        if (Track(track, where, tw)) {
                            desc.trigger.tracks.push_back(tw);
                        }
                    }
                } else if (k == "unscaled") {
                    Bool(val, where, k, desc.trigger.unscaledTime);
                } else if (k == "onDone") {
                    Actions(val, where, k, desc.onDone);
                } else {
                    Problem(where, "trigger " + Quote(name) + " has no " + Quote(k));
                }
            }
            out.triggers.push_back(std::move(desc));
        }
    }

    // Reads one tween and returns false if some part of it was unusable. Keys that are absent keep
    // the Tween's own defaults.
    bool Track(const json& t, std::string_view where, Tween& out) {
        if (!t.is_object()) {
            Problem(where, "a track is {\"property\": ..., \"to\": ...}");
            return false;
        }
        bool ok = true;
        for (const auto& [k, v] : t.items()) {
            if (k == "property") {
                std::string p;
                // The reader call stands before "&& ok" on purpose. Written the other way round,
                // the first failure would short-circuit the later reads and their problems would
                // go unreported.
                ok = String(v, where, k, p) && ok;
                if (p == "position") {
                    out.property = TweenProperty::POSITION;
                } else if (p == "scale") {
                    out.property = TweenProperty::SCALE;
                } else if (p == "rotation") {
                    out.property = TweenProperty::ROTATION;
                } else if (p == "alpha") {
                    out.property = TweenProperty::ALPHA;
                } else {
                    Problem(where, "unknown track property " + Quote(p) +
                                       " (position, scale, rotation, alpha)");
                    ok = false;
                }
            } else if (k == "from" || k == "to") {
                Vector3& dst = k == "from" ? out.from : out.to;
                if (v.is_number()) {
                    float f = 0;
                    ok = Number(v, where, k, f) && ok;
                    dst = {f, f, 1.0f};
                    if (out.property != TweenProperty::SCALE) {
                        dst = {f, 0, 0};
                    }
                } else if (v.is_array() && (v.size() == 2 || v.size() == 3)) {
                    float c[3] = {0, 0, 0};
                    for (size_t i = 0; i < v.size(); ++i) {
                        ok = Number(v[i], where, k, c[i]) && ok;
                    }
                    dst = {c[0], c[1],
                           v.size() == 3 ? c[2]
                                         : (out.property == TweenProperty::SCALE ? 1.0f : 0.0f)};
                } else {
                    Problem(where, Quote(k) + " of a track needs a number or [x, y]");
                    ok = false;
                }
            } else if (k == "fromCurrent") {
                // "fromCurrent" is a separate key and does not clear a "from" given beside it;
                // both end up in the tween.
                ok = Bool(v, where, k, out.fromCurrent) && ok;
            } else if (k == "relative") {
                ok = Bool(v, where, k, out.relative) && ok;
            } else if (k == "duration") {
                ok = Number(v, where, k, out.duration) && ok;
            } else if (k == "delay") {
                ok = Number(v, where, k, out.delay) && ok;
            } else if (k == "ease") {
                ok = EaseValue(v, where, out.ease) && ok;
            } else {
                Problem(where, "a track has no " + Quote(k));
                ok = false;
            }
        }
        return ok;
    }

    // Reads one element and, by calling itself, everything below it. The order matters: limits,
    // then name and path for the messages, then kind, because the kind decides which keys are
    // allowed. Next come the single keys, the image or text, fixes that depend on several keys,
    // the children, the button label and last the default size. False means the caller must not
    // use the spec; true only means it could be read, since problems may still have been recorded.
    bool Element(const json& e, const std::string& parentPath, int depth, ElementSpec& out) {
        // Top-level elements, a template's root and scene templates start at depth 0, and children
        // and labels are one deeper. Testing this first bounds the recursion however deeply a file
        // is nested.
        if (depth > Layouts::MAX_DEPTH) {
            Problem(parentPath, "elements are nested too deeply (more than " +
                                    std::to_string(Layouts::MAX_DEPTH) + " levels)");
            return false;
        }
        // The count runs over the whole document, including scene templates and the text elements
        // made from button labels.
        if (++elementCount_ > Layouts::MAX_ELEMENTS) {
            // The message is given once, at the first element over the limit. Later elements are
            // refused quietly, which keeps a huge file from producing thousands of identical
            // lines.
            if (elementCount_ == Layouts::MAX_ELEMENTS + 1) {
                DocProblem("too many elements (more than " + std::to_string(Layouts::MAX_ELEMENTS) +
                           ")");
            }
            return false;
        }
        // Until the name is known, messages use "?" in its place: a nameless child of "Menu/Panel"
        // is reported at "Menu/Panel/?".
        std::string here = parentPath.empty() ? "?" : parentPath + "/?";
        if (!e.is_object()) {
            // Only the first 40 characters of the offending value are quoted, so a large array
            // does not flood the message.
            Problem(here, "an element is an object with a name, not " + e.dump().substr(0, 40));
            return false;
        }
        if (!e.contains("name") || !e["name"].is_string() || e["name"].get<std::string>().empty()) {
            Problem(here, "an element needs a \"name\"");
            return false;
        }
        out.name = e["name"].get<std::string>();
        out.path = parentPath.empty() ? out.name : parentPath + "/" + out.name;
        // A reference into out, not a copy, so neither out.path may change nor out be moved from
        // while this call is running.
        const std::string& where = out.path;
        // Names are joined with '/' into paths, so a slash inside a name would make "A/B" look
        // like B below A. The parsing goes on, so the rest of the element is still checked.
        if (out.name.find('/') != std::string::npos || out.name == "..") {
            Problem(where, "a name cannot hold '/' or be '..'");
        }
        // Read ahead of the other keys, since the main loop needs the kind to judge each of them.
        if (e.contains("kind")) {
            std::string k;
            if (String(e["kind"], where, "kind", k)) {
                auto kind = ElementKindFromName(k);
                if (!kind) {
                    Problem(where, "unknown kind " + Quote(k) +
                                       " (container, image, text, button, slider, mask, view, "
                                       "canvas)");
                    // With an unknown kind there is no set of keys to check against, so going on
                    // would add misleading messages about its properties and children.
                    return false;
                }
                out.kind = *kind;
            }
        }
        using K = ElementKind;
        const K kind = out.kind;
        // Common keys pass for every kind; the rest depends on the kind alone. The switch has no
        // default, so compilers that warn about unhandled enumerators will point here when a kind
        // is added.
        auto allowed = [&](const std::string& key) {
            if (COMMON_KEYS.count(key)) {
                return true;
            }
            switch (kind) {
                case K::IMAGE:
                case K::CONTAINER:
                case K::MASK:
                    return IMAGE_KEYS.count(key) != 0;
                case K::TEXT:
                    return TEXT_KEYS.count(key) != 0;
                case K::BUTTON:
                    return IMAGE_KEYS.count(key) != 0 || BUTTON_KEYS.count(key) != 0;
                case K::SLIDER:
                    return SLIDER_KEYS.count(key) != 0;
                case K::VIEW:
                    return IMAGE_KEYS.count(key) != 0 || VIEW_KEYS.count(key) != 0;
                case K::CANVAS:
                    return CANVAS_KEYS.count(key) != 0;
            }
            return false;
        };
        bool pointAnchor = true;
        bool pivotGiven = false;
        // Some keys pass the check but match no branch below: "name" and "kind" were read above,
        // image and text keys are read as a group after the loop, "children" and "label" come
        // later still, and "about" is a free note that is not stored.
        for (const auto& [k, v] : e.items()) {
            if (!allowed(k)) {
                Problem(where,
                        "a " + std::string(ElementKindName(kind)) + " has no property " + Quote(k));
                continue;
            }
            if (k == "anchor") {
                Anchor(v, where, out, pointAnchor);
            } else if (k == "pivot") {
                // Remembers that a pivot was given, so that a named anchor does not replace it
                // further down, whichever of the two keys comes first.
                pivotGiven = Vec2(v, where, k, out.pivot);
            } else if (k == "position") {
                Vec2(v, where, k, out.position);
            } else if (k == "size") {
                Vector2 s;
                // The size stays empty unless one was read. That emptiness is what tells the end
                // of this method to work out a default.
                if (Vec2(v, where, k, s)) {
                    out.size = s;
                }
            } else if (k == "scale") {
                Vec2(v, where, k, out.scale, true);
            } else if (k == "rotation") {
                Number(v, where, k, out.rotation);
            } else if (k == "active") {
                Bool(v, where, k, out.active);
            } else if (k == "alpha") {
                float a = 1;
                if (Number(v, where, k, a)) {
                    out.alpha = a;
                }
            } else if (k == "raycastTarget") {
                bool b = false;
                if (Bool(v, where, k, b)) {
                    out.raycastTarget = b;
                }
            } else if (k == "components") {
                Components_(v, where, out);
            } else if (k == "triggers") {
                Triggers(v, where, out);
            } else if (k == "interactable") {
                Bool(v, where, k, out.interactable);
            } else if (k == "onClick") {
                Actions(v, where, k, out.onClick);
            } else if (k == "pulse") {
                // Only the presence of a slash is tested: "Normal" is reported and "Scale/Normal"
                // passes. Whether such a preset exists is not looked up here.
                if (String(v, where, k, out.pulse) && out.pulse.find('/') == std::string::npos) {
                    Problem(where,
                            "'pulse' names a preset \"Category/Name\", such as \"Scale/Normal\"");
                }
            } else if (k == "min") {
                Number(v, where, k, out.min);
            } else if (k == "max") {
                Number(v, where, k, out.max);
            } else if (k == "value") {
                Number(v, where, k, out.value);
            } else if (k == "wholeNumbers") {
                Bool(v, where, k, out.wholeNumbers);
            } else if (k == "onValueChanged") {
                Actions(v, where, k, out.onValueChanged);
            } else if (k == "background") {
                Part(v, where, k, out.sliderBackground);
            } else if (k == "fill") {
                Part(v, where, k, out.sliderFill);
            } else if (k == "handle") {
                Part(v, where, k, out.sliderHandle);
            } else if (k == "shown") {
                Bool(v, where, k, out.shown);
            } else if (k == "show") {
                Transition(v, where, out.showTransition);
            } else if (k == "hide") {
                Transition(v, where, out.hideTransition);
            } else if (k == "onShown") {
                Actions(v, where, k, out.onShown);
            } else if (k == "onShowFinished") {
                Actions(v, where, k, out.onShowFinished);
            } else if (k == "onHidden") {
                Actions(v, where, k, out.onHidden);
            } else if (k == "onBack") {
                Actions(v, where, k, out.onBack);
            } else if (k == "sortingOrder") {
                float f = 0;
                if (Number(v, where, k, f)) {
                    // A fraction is cut towards zero, so 2.7 becomes 2 and -1.5 becomes -1.
                    out.sortingOrder = static_cast<int>(f);
                }
            } else if (k == "sortingLayer") {
                std::string layer;
                if (String(v, where, k, layer)) {
                    out.sortingLayer = SortingLayers::Find(layer);
                }
            }
        }
        // Images and texts.
        bool hasImageKey = false;
        // One image key is enough to give a container, mask, view or button an image: a container
        // with just "color" becomes a coloured rectangle, while one without image keys draws
        // nothing of its own.
        for (const auto& key : IMAGE_KEYS) {
            hasImageKey = hasImageKey || e.contains(key);
        }
        // Texts are excluded because their "color" is also an image key and would otherwise put an
        // image behind each coloured text.
        if (kind == K::IMAGE || (hasImageKey && kind != K::TEXT && kind != K::SLIDER)) {
            Image(e, where, out.image);
        }
        if (kind == K::BUTTON && !out.image.present) {
            // Every button has a rectangle that takes presses, drawn or not.
            out.image.present = true;
            out.image.color = Color::Clear();
        }
        if (kind == K::TEXT) {
            Text(e, where, out.text);
        }
        if (kind == K::SLIDER) {
            // Tested after the loop, when both ends are known, and with the defaults where a key
            // was left out. Equal ends are refused too: min 1 with max 1 spans nothing.
            if (!(out.max > out.min)) {
                Problem(where, "a slider's max must be above its min");
            }
        }
        // A named point anchor puts the pivot there too, unless the element says otherwise.
        if (!pivotGiven && pointAnchor && e.contains("anchor") && e["anchor"].is_string()) {
            // With "top-left" the anchor is (0, 1) and so is the pivot, so position [0, 0] puts
            // the element's own top-left corner on the parent's. Stretched names skip this and
            // keep the default pivot.
            out.pivot = out.anchorMin;
        }
        // A canvas fills the area it is given, whatever the file says about its rectangle. Setting
        // the size here also keeps the default at the end of the method from applying.
        if (kind == K::CANVAS) {
            out.anchorMin = {0, 0};
            out.anchorMax = {1, 1};
            out.pivot = {0.5f, 0.5f};
            out.position = {};
            out.size = Vector2{0, 0};
        }
        if (kind == K::VIEW) {
            // View names have to be unique across the scene, not just among siblings, because
            // references to a view carry its bare name without a path. The set filled here is also
            // what CheckViewRefs searches.
            if (!viewNames_.insert(out.name).second) {
                Problem(where, "there is another view named " + Quote(out.name));
            }
        }
        // Children, then the label of a button (so the explicit children keep their indices).
        if (e.contains("children")) {
            const json& c = e["children"];
            if (!c.is_array()) {
                Problem(where, "'children' needs a list of elements");
            } else {
                // Holds the names below this one parent. The same name may be used again under
                // another parent, since the paths then differ.
                std::set<std::string, std::less<>> names;
                for (const auto& child : c) {
                    ElementSpec desc;
                    // A child that could not be read is left out, and its siblings are still
                    // checked.
                    if (Element(child, out.path, depth + 1, desc)) {
                        if (!names.insert(desc.name).second) {
                            Problem(desc.path,
                                    "two elements below " + Quote(out.path) + " have this name");
                        }
                        // The move comes last because the name and the path of the child are used
                        // by the duplicate check just above.
                        out.children.push_back(std::move(desc));
                    }
                }
            }
        }
        if (kind == K::BUTTON && e.contains("label")) {
            const json& l = e["label"];
            if (!l.is_object() && !l.is_string()) {
                Problem(where, "'label' needs a text or a text element's properties");
            } else {
                // A plain text "Play" is widened to {"text": "Play"}; an object is copied, since
                // the document is const and the lines below add to it. From there the label goes
                // through Element like any text element and gets the same checks.
                json label = l.is_string() ? json{{"text", l}} : l;
                // Name and kind are forced, replacing what the layout gave, so the label is found
                // under the button's path as "Label" and only text keys are accepted in it.
                label["name"] = "Label";
                label["kind"] = "text";
                if (!label.contains("anchor")) {
                    // Stretch gives anchors (0, 0) to (1, 1). With no "size" in the label the
                    // default works out as (0, 0), so the text covers exactly the button's
                    // rectangle.
                    label["anchor"] = "stretch";
                }
                ElementSpec desc;
                if (Element(label, out.path, depth + 1, desc)) {
                    // The set of child names above is gone by now, and it never held the label, so
                    // the clash has to be looked for here.
                    for (const auto& other : out.children) {
                        if (other.name == "Label") {
                            Problem(desc.path,
                                    "a button with a 'label' has no other child named 'Label'");
                        }
                    }
                    out.children.push_back(std::move(desc));
                }
            }
        }
        // Sizes the layout left out: stretched axes add nothing, others are 100 px.
        if (!out.size) {
            // Each axis is decided on its own. "stretch-top" runs from (0, 1) to (1, 1): x differs
            // and gets 0, y is equal and gets 100, which makes a bar as wide as the parent and 100
            // px high. This has to come after the anchors are final.
            out.size = Vector2{out.anchorMin.x != out.anchorMax.x ? 0.0f : 100.0f,
                               out.anchorMin.y != out.anchorMax.y ? 0.0f : 100.0f};
        }
        return true;
    }

    // ---- documents ----

    void CheckViewRefs() {
        // Runs once the whole scene is read, because a button may show a view that is defined
        // further on in the file. Template documents do not go through this check.
        for (const auto& [view, where] : viewRefs_) {
            if (viewNames_.count(view) == 0) {
                Problem(where, "there is no view " + Quote(view) + " to show or hide");
            }
        }
    }

    // The entry point of the parser. The "template" key alone decides which form is read, so a
    // scene must not have it at the top level. One problem anywhere, even a small one, turns the
    // result into null.
    std::shared_ptr<LayoutSpec> Document(const json& d) {
        auto desc = std::make_shared<LayoutSpec>();
        desc->origin = origin_;
        if (!d.is_object()) {
            DocProblem("a layout is a JSON object");
            return nullptr;
        }
        if (d.contains("template")) {
            Template(d, *desc);
        } else {
            Scene(d, *desc);
        }
        return problems.empty() ? desc : nullptr;
    }

    // Reads a template document: one root element, a name and optional popup settings. Rules that
    // involve more than one key wait until after the loop, as they must not depend on the order in
    // which the members are visited.
    void Template(const json& d, LayoutSpec& desc) {
        desc.isTemplate = true;
        for (const auto& [k, v] : d.items()) {
            if (k == "template") {
                // The "&&" stands in for an if: emptiness is tested only when a string was read,
                // so one bad value gives one message.
                String(v, "", "template", desc.name) && NotEmpty(desc.name, "", "template");
            } else if (k == "root") {
                ElementSpec root;
                if (Element(v, "", 0, root)) {
                    desc.elements.push_back(std::move(root));
                }
            } else if (k == "popup") {
                PopupSettings(v, desc);
            } else if (k != "about") {
                DocProblem("a template has no " + Quote(k) + " (template, root, popup, about)");
            }
        }
        // Tests for the key and not for a parsed element, so a root that is present but faulty is
        // not also reported as missing.
        if (!d.contains("root")) {
            DocProblem("a template needs a \"root\" element");
        }
        // The list is empty when the root was absent or unreadable, and front() must not be called
        // on it then.
        if (desc.popup && !desc.elements.empty() &&
            desc.elements.front().kind == ElementKind::CANVAS) {
            DocProblem("a popup's root is not a canvas: it goes onto its target canvas");
        }
    }

    // Collects the settings in a local and stores them at the end, so desc.popup has a value
    // exactly when "popup" was an object. Template relies on that to tell a popup from an ordinary
    // template.
    void PopupSettings(const json& v, LayoutSpec& desc) {
        PopupSpec p;
        if (!v.is_object()) {
            DocProblem("'popup' needs {\"target\": CANVAS, ...}");
            return;
        }
        for (const auto& [k, val] : v.items()) {
            if (k == "target") {
                String(val, "", "target", p.target) && NotEmpty(p.target, "", "target");
            } else if (k == "closeOnBack") {
                Bool(val, "", k, p.closeOnBack);
            } else if (k == "modal") {
                Bool(val, "", k, p.modal);
            } else if (k == "show") {
                Transition(val, "", p.show);
            } else if (k == "hide") {
                Transition(val, "", p.hide);
            } else if (k == "onClose") {
                Actions(val, "", k, p.onClose);
            } else {
                DocProblem("'popup' has no " + Quote(k) +
                           " (target, closeOnBack, modal, show, hide, onClose)");
            }
        }
        desc.popup = std::move(p);
    }

    // Reads a scene document. The readers note references to views while views themselves are
    // gathered by Element, and the two are compared at the very end.
    void Scene(const json& d, LayoutSpec& desc) {
        for (const auto& [k, v] : d.items()) {
            if (k == "layout") {
                String(v, "", "layout", desc.name);
            } else if (k == "timeScale") {
                // Both ends are allowed, so 0 is a valid scale.
                if (Number(v, "", k, desc.timeScale) &&
                    (desc.timeScale < 0 || desc.timeScale > 100)) {
                    DocProblem("a time scale is 0 to 100");
                }
            } else if (k == "elements") {
                if (!v.is_array()) {
                    DocProblem("'elements' needs a list");
                    continue;
                }
                // Top-level elements have no parent whose child check would cover them, so their
                // names are compared here.
                std::set<std::string, std::less<>> names;
                for (const auto& e : v) {
                    ElementSpec el;
                    if (Element(e, "", 0, el)) {
                        if (!names.insert(el.name).second) {
                            Problem(el.path, "two top-level elements have this name");
                        }
                        desc.elements.push_back(std::move(el));
                    }
                }
            } else if (k == "templates") {
                if (!v.is_object()) {
                    DocProblem("'templates' needs an object of template names");
                    continue;
                }
                for (const auto& [name, e] : v.items()) {
                    ElementSpec el;
                    // Views of a template are not the scene's views.
                    auto views = viewNames_;
                    // Elements of scene templates start again at depth 0 and with an empty path,
                    // but they count towards the same element limit as the scene itself.
                    if (Element(e, "", 0, el)) {
                        // The template is stored under its key, and its root carries its own name;
                        // requiring them to be equal means there is one name to look it up by.
                        if (el.name != name) {
                            Problem(el.path, "template " + Quote(name) +
                                                 " needs its root element named the same");
                        }
                        desc.templates.emplace(name, std::move(el));
                    }
                    // Puts back the names from before this template, also when it could not be
                    // read. Two templates can therefore each have a view with the same name.
                    viewNames_ = std::move(views);
                }
            } else if (k == "events") {
                if (!v.is_object()) {
                    DocProblem("'events' needs an object of UI event names");
                    continue;
                }
                for (const auto& [name, list] : v.items()) {
                    ActionList actions;
                    // The path "events/NAME" makes a message say which event's list is at fault.
                    Actions(list, "events/" + name, "events", actions);
                    desc.events.emplace_back(name, std::move(actions));
                }
            } else if (k == "onStart") {
                Actions(v, "", k, desc.onStart);
            } else if (k == "onBack") {
                Actions(v, "", k, desc.onBack);
            } else if (k != "about") {
                DocProblem("a scene layout has no " + Quote(k) +
                           " (layout, timeScale, elements, templates, events, onStart, onBack, "
                           "about)");
            }
        }
        // Has to stay after the loop: before it ends, views may still be missing from the set.
        CheckViewRefs();
    }

  private:
    // Both members build up over one document and are not reset, which is why Layouts::Parse makes
    // a new Parser each time.
    size_t elementCount_ = 0;
    std::set<std::string, std::less<>> viewNames_;
};

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) {
        if (!out.empty()) {
            out += '\n';
        }
        out += l;
    }
    return out;
}

// A local static is created on first use, so the override can be set or read while other globals
// are still being initialised.
std::optional<std::string>& FolderOverride() {
    static std::optional<std::string> path;
    return path;
}

}  // namespace

// ---- entry ----

std::optional<Color> ParseColor(const nlohmann::json& v) {
    // Accepts "#RRGGBB", "#RRGGBBAA" or a list of 3 or 4 numbers from 0 to 1. Whatever else comes
    // gives nullopt with no message, leaving it to the caller to report.
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') {
            return std::nullopt;
        }
        // Alpha starts at 255, so a colour with six digits is opaque.
        uint8_t b[4] = {0, 0, 0, 255};
        // Takes two digits per step, with s[0] being the '#'. For "#FF8000" i is 0, 2 and 4,
        // giving 255, 128 and 0; with nine characters a fourth step at i = 6 fills alpha. The
        // length check above guarantees that s[i + 2] exists.
        for (size_t i = 0; i + 1 < s.size(); i += 2) {
            int hi = std::isxdigit(static_cast<unsigned char>(s[i + 1]));
            int lo = std::isxdigit(static_cast<unsigned char>(s[i + 2]));
            // std::stoi would throw on "GG" and would stop quietly after the first digit of "1G",
            // so both characters are tested beforehand.
            if (!hi || !lo) {
                return std::nullopt;
            }
            b[i / 2] = static_cast<uint8_t>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
        }
        return Color::FromBytes(b[0], b[1], b[2], b[3]);
    }
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        float c[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number()) {
                return std::nullopt;
            }
            double d = v[i].get<double>();
            // Written as a negated range so that a NaN would fail as well. Values such as 255 are
            // refused, not scaled down.
            if (!(d >= 0.0 && d <= 1.0)) {
                return std::nullopt;
            }
            c[i] = static_cast<float>(d);
        }
        return Color{c[0], c[1], c[2], c[3]};
    }
    return std::nullopt;
}

Result<std::shared_ptr<const LayoutSpec>> Layouts::Parse(const nlohmann::json& document,
                                                         std::string origin) {
    Parser p(origin);
    std::shared_ptr<LayoutSpec> desc = p.Document(document);
    // A null result comes with at least one recorded problem, and they are returned together, one
    // per line, so an author can mend a file in one go.
    if (!p.problems.empty() || !desc) {
        return MakeError(Joined(p.problems));
    }
    return std::shared_ptr<const LayoutSpec>(std::move(desc));
}

Result<std::shared_ptr<const LayoutSpec>> Layouts::ParseText(std::string_view text,
                                                             std::string origin) {
    // The third argument turns exceptions off, and bad input gives a discarded value instead. The
    // slower parse with exceptions then runs only for files that are broken.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        // Find the line of the problem for the message: parse again with exceptions.
        std::string why = "not valid JSON";
        try {
            json again = json::parse(text);
            (void)again;
        } catch (const json::parse_error& e) {
            size_t at = std::min(e.byte, text.size());
            size_t line =
                1 + static_cast<size_t>(std::count(
                        text.begin(), text.begin() + static_cast<long>(at > 0 ? at - 1 : 0), '\n'));
            why = "not valid JSON (line " + std::to_string(line) + "): " + e.what();
        }
        return MakeError(origin + ": " + why);
    }
    // The origin is given away only here, after the error path above has had its use of it.
    return Parse(doc, std::move(origin));
}

Result<std::shared_ptr<const LayoutSpec>> Layouts::LoadFile(const std::string& path) {
    std::error_code ec;
    // The error_code overloads report failure without throwing, so a missing file, a folder or an
    // unreadable path ends in an ordinary error result.
    if (!std::filesystem::is_regular_file(path, ec)) {
        return MakeError(path + ": no such layout file");
    }
    auto size = std::filesystem::file_size(path, ec);
    // The limit is 8 * 1024 * 1024 = 8388608 bytes, and a file of exactly that size is still read.
    // The check comes before ReadFile so that an oversized file is not loaded first.
    if (ec || size > (8u << 20)) {
        return MakeError(path + ": not readable, or larger than 8 MB");
    }
    auto text = ReadFile(path);
    if (!text) {
        return MakeError(path + ": " + text.GetError().message);
    }
    // Every load of a scene reads its layout; parsing it again is most of the cost of building
    // a level scene headless, so the last good layout parsed from each file is kept while its bytes
    // and the component registry stay the same. Parsed layouts are immutable, so sharing one is
    // safe.
    struct Kept {
        // The full bytes are kept and compared, not a time stamp, so an edit is noticed even when
        // it leaves the size and the date alone.
        std::string text;
        // The same bytes can be valid with one set of registered components and wrong with
        // another, so a layout is reused only within the generation it was stored under.
        uint64_t generation = 0;
        std::shared_ptr<const LayoutSpec> layout;
    };
    static std::mutex keptLock;
    // Keyed by the path as it was given. That path is also the layout's origin, so a file reached
    // under two spellings is kept twice, each with its own origin.
    static std::map<std::string, Kept, std::less<>> kept;
    {
        // Held for the lookup only. Parsing happens outside the lock, so a slow file does not hold
        // up other loads; two threads may then parse the same file, and the later one's layout is
        // the one kept.
        std::lock_guard lock(keptLock);
        auto it = kept.find(path);
        if (it != kept.end() && it->second.text == *text &&
            it->second.generation == Components::Generation()) {
            return it->second.layout;
        }
    }
    auto parsed = ParseText(*text, path);
    // A failed parse is not stored, so a broken file is read afresh and reports its problems at
    // each load.
    if (parsed) {
        std::lock_guard lock(keptLock);
        // The text is moved out here, which is possible only because parsing is finished and
        // nothing below reads it.
        kept[path] = Kept{std::move(*text), Components::Generation(), *parsed};
    }
    return parsed;
}

// Tries four places in order: the folder given to Set, the environment variable, a folder found
// from the executable, and the path fixed when the program was built. The answer is worked out
// anew at each call, so a later Set takes effect at once.
std::string LayoutFolder::Path() {
    if (FolderOverride()) {
        return *FolderOverride();
    }
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("PIGMORA_LAYOUT_DIR"); env != nullptr && *env != '\0') {
        return env;
    }
    std::error_code ec;
    // Works where /proc exists, as on Linux; elsewhere the link cannot be read and the built-in
    // path is used. Taking the parent twice goes from the program up past its folder:
    // /opt/game/bin/app gives /opt/game/content/layouts.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        auto beside = exe.parent_path().parent_path() / "content" / "layouts";
        // The folder has to exist, since a program run straight from a build tree may have nothing
        // beside it.
        if (std::filesystem::is_directory(beside, ec)) {
            return beside.string();
        }
    }
    return PIGMORA_LAYOUT_DIR;
}

void LayoutFolder::Set(std::string path) {
    // An empty string still counts as an override, because Path asks whether a value is present
    // and not what it holds.
    FolderOverride() = std::move(path);
}

std::string LayoutFolder::FileOf(std::string_view name) {
    // The name comes without its ending: "menu" gives "menu.json" in the current folder. The file
    // is not looked for here; a missing one is reported by LoadFile.
    return Path() + "/" + std::string(name) + ".json";
}

}  // namespace engine::ui
