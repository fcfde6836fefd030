// Asset bundles: the bundles the build makes, and every way a bundle can be bad.

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/assets/AssetBundle.h"

using namespace engine;

namespace {

// A file that cannot be opened gives an empty vector, not a failure, so a caller that depends on
// the size has to check it.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ctest runs this binary's tests side by side: each process keeps its files apart.
std::string Scratch(const std::string& name) {
    return ::testing::TempDir() + std::to_string(::getpid()) + "-" + name;
}

// Gives the full path of a bundle in the current bundle folder. The names have no extension.
std::string Built(const char* bundle) {
    return BundleFolder::Path() + "/" + bundle;
}

// Writes a zip of (name, bytes) entries and returns its bytes.
std::vector<uint8_t> Zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string path = Scratch("bundle-test.zip");
    std::filesystem::remove(path);
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(z, nullptr);
    for (const auto& [name, bytes] : entries) {
        // The last argument, 0, means libzip neither copies nor frees the buffer. It reads the
        // bytes in zip_close, so the strings in entries must live until then; they do, because the
        // caller holds them.
        zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        // With the overwrite flag, a name that comes twice in entries replaces the earlier entry
        // instead of failing.
        zip_int64_t i = zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE);
        // Entries are stored uncompressed, so their bytes appear unchanged in the archive.
        // ADamagedEntryIsAnErrorWhenRead needs this to find the picture by searching for its
        // bytes.
        zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
    }
    // The archive is written to disk here and not before, so reading it back must come after this
    // call.
    EXPECT_EQ(zip_close(z), 0);
    std::vector<uint8_t> bytes = ReadAll(path);
    std::filesystem::remove(path);
    return bytes;
}

// Wraps a comma-separated list of asset objects in an otherwise valid manifest. The text is not
// checked, so a test can pass in a broken asset and have that as the only thing wrong.
std::string Manifest(const std::string& assets) {
    return R"({"name": "test", "format": 1, "assets": [)" + assets + "]}";
}

// Gives the encoded bytes of a sprite as a string, the form Zip takes for an entry. Building it
// from iterators keeps the zero bytes. Neither result is checked, so the bundle must exist and
// hold the sprite.
std::string PngOf(const char* bundle, const char* sprite) {
    auto b = AssetBundle::LoadFromFile(Built(bundle));
    auto bytes = (*b)->LoadBytes(sprite);
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace

// The check goes one way: each name in the list must be in the bundle, while further assets in the
// bundle are ignored.
TEST(BuiltBundles, TheCubeBundleHoldsEveryBlockAndSuckerAssetTheGameNames) {
    auto cube = AssetBundle::LoadFromFile(Built("cube"));
    ASSERT_TRUE(cube) << cube.GetError().message;
    EXPECT_EQ((*cube)->Name(), "cube");
    auto names = (*cube)->GetAllAssetNames();
    const char* wanted[] = {"RequiredBlock_alpha",
                            "vertical_alpha",
                            "up_alpha",
                            "x_alpha",
                            "horizontal_alpha",
                            "BombIcon_alpha",
                            "implode_alpha",
                            "star_alpha",
                            "ClockWhite_alpha",
                            "Black_block",
                            "Blue_block",
                            "Green_block",
                            "Orange_block",
                            "Purple_block",
                            "Red_block",
                            "White_block",
                            "Yellow_block",
                            "DM-CGS-01",
                            "DM-CGS-03",
                            "DM-CGS-26",
                            "DM-CGS-02",
                            "DM-CGS-48",
                            "DM-CGS-28",
                            "DM-CGS-33",
                            "DM-CGS-08",
                            "DM-CGS-43",
                            "DM-CGS-15",
                            "DM-CGS-04",
                            "DM-CGS-45",
                            "DM-CGS-06",
                            "Vacuum_full_black_left",
                            "Vacuum_full_blue_left",
                            "Vacuum_full_green_left",
                            "Vacuum_full_orange_left",
                            "Vacuum_full_purple_left",
                            "Vacuum_full_red_left",
                            "Vacuum_full_white_left",
                            "Vacuum_full_yellow_left",
                            "Vacuum_left"};
    // Uses EXPECT with the name streamed, so one run reports all the missing assets and not just
    // the first.
    for (const char* n : wanted) {
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
    }
}

TEST(BuiltBundles, LoadASpriteASoundAndATemplate) {
    auto cube = AssetBundle::LoadFromFile(Built("cube"));
    ASSERT_TRUE(cube) << cube.GetError().message;
    auto block = (*cube)->LoadSprite("Blue_block");
    ASSERT_TRUE(block) << block.GetError().message;
    // One unit square.
    EXPECT_FLOAT_EQ((*block)->WorldSize().x, 1.0f);
    EXPECT_FLOAT_EQ((*block)->WorldSize().y, 1.0f);
    EXPECT_EQ((*block)->Pivot(), (Vector2{0.5f, 0.5f}));
    // One pixel compared by channel is enough to tell that the right picture was decoded, and it
    // does not tie the test to an exact shade.
    Color centre = (*block)->GetTexture()->GetPixel(64, 64);
    EXPECT_GT(centre.b, centre.r);                                      // blue
    EXPECT_EQ((*cube)->LoadSprite("Blue_block")->get(), block->get());  // loaded once

    auto stop = (*cube)->LoadAudioClip("DM-CGS-01");
    ASSERT_TRUE(stop) << stop.GetError().message;
    EXPECT_EQ((*stop)->Format(), AudioFormat::WAV);
    // Wide limits: the clip must have real content yet stay a short effect, without fixing its
    // exact length.
    EXPECT_GT((*stop)->Length(), 0.05f);
    EXPECT_LT((*stop)->Length(), 1.0f);
    EXPECT_FALSE((*cube)->LoadAudioClip("Blue_block"));  // a sprite is not a sound

    auto music = AssetBundle::LoadFromFile(Built("music"));
    ASSERT_TRUE(music) << music.GetError().message;
    auto menu = (*music)->LoadAudioClip("MenuLoop");
    ASSERT_TRUE(menu) << menu.GetError().message;
    EXPECT_EQ((*menu)->Format(), AudioFormat::OGG);
    // With four beats to the bar, 8 bars are 32 beats, and at 96 beats a minute each lasts 0.625
    // s, which makes 20 s.
    EXPECT_NEAR((*menu)->Length(), 20.0f, 0.01f);  // 8 bars at 96 bpm

    auto templates = AssetBundle::LoadFromFile(Built("templates"));
    ASSERT_TRUE(templates) << templates.GetError().message;
    auto t = (*templates)->LoadTemplate("PlaceholderScreen");
    ASSERT_TRUE(t) << t.GetError().message;
    EXPECT_EQ((*t)->document["title"]["text"], "Pigmora");
    EXPECT_EQ((*templates)->TypeOf("PlaceholderScreen").Value(), AssetType::TEMPLATE);
}

TEST(BuiltBundles, NineSliceBordersArriveWithTheSprite) {
    auto ui = AssetBundle::LoadFromFile(Built("ui"));
    ASSERT_TRUE(ui) << ui.GetError().message;
    auto button = (*ui)->LoadSprite("Button_green");
    ASSERT_TRUE(button) << button.GetError().message;
    EXPECT_FLOAT_EQ((*button)->Border().left, 48);
    for (const char* icon :
         {"bonustime15", "bonustime30", "bonustime60", "powered25", "powered50", "powered100"}) {
        EXPECT_TRUE((*ui)->LoadSprite(icon)) << icon;
    }
}

TEST(BadBundles, ATruncatedBundleIsAnErrorValue) {
    std::vector<uint8_t> bytes = ReadAll(Built("cube"));
    // Makes the lengths below valid: size minus 10 cannot wrap round below zero, and 100 does not
    // reach past the end.
    ASSERT_GT(bytes.size(), 1000u);
    // A zip keeps its directory and end record at the end, and the end record alone takes at least
    // 22 bytes. Even the cut of 10 bytes therefore damages it, and the archive can no longer be
    // opened.
    for (size_t keep : {bytes.size() / 2, bytes.size() - 10, size_t{100}, size_t{4}}) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(keep));
        auto b = AssetBundle::LoadFromMemory(cut, "cut");
        ASSERT_FALSE(b) << keep;
        EXPECT_NE(b.GetError().message.find("not a readable archive"), std::string::npos)
            << b.GetError().message;
    }
    EXPECT_FALSE(AssetBundle::LoadFromFile("/no/such/bundle"));
    EXPECT_FALSE(AssetBundle::LoadFromMemory({}, "empty"));
}

// A bundle file is read where it lies: a cut or foreign file is refused when opened, anything
// but a regular file is not opened at all, and a file that is cut after it was opened gives
// error values when its assets are loaded, never a crash.
TEST(BadBundles, ABundleFileIsCheckedWhenOpenedAndReadSafelyAfterwards) {
    const std::string dir = Scratch("bundle-files");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::vector<uint8_t> bytes = ReadAll(Built("cube"));
    // Writes the first keep bytes of the cube bundle under the given name and returns the path.
    // The stream is a temporary, so the file is flushed and closed before the path is used. A
    // second call with the same name replaces the file.
    auto write = [&](const std::string& name, size_t keep) {
        std::ofstream(dir + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(keep));
        return dir + "/" + name;
    };
    for (size_t keep : {bytes.size() / 2, bytes.size() - 10, size_t{4}}) {
        auto b = AssetBundle::LoadFromFile(write("cut", keep));
        ASSERT_FALSE(b) << keep;
        EXPECT_NE(b.GetError().message.find("not a readable archive"), std::string::npos)
            << b.GetError().message;
    }
    // An empty file, a folder and a character device: each must come back as an error value. The
    // message is left open here.
    EXPECT_FALSE(AssetBundle::LoadFromFile(write("empty", 0)));
    EXPECT_FALSE(AssetBundle::LoadFromFile(dir));
    EXPECT_FALSE(AssetBundle::LoadFromFile("/dev/null"));

    const std::string whole = write("whole", bytes.size());
    auto b = AssetBundle::LoadFromFile(whole);
    ASSERT_TRUE(b) << b.GetError().message;
    // Loaded while the file is still whole, so that the last check can show a loaded sprite
    // outlives the damage to its file.
    EXPECT_TRUE((*b)->LoadSprite("Blue_block"));
    // Shortens the file behind the open bundle. The directory was read at opening, so the names
    // are still listed, but entries beyond the first third have lost their bytes.
    std::filesystem::resize_file(whole, bytes.size() / 3);
    size_t failed = 0;
    for (const std::string& name : (*b)->GetAllAssetNames()) {
        // Entries that lie in the part that is left may still load, so failures are counted and
        // the test asks for at least one, not for all to fail.
        failed += (*b)->LoadBytes(name) ? 0 : 1;
    }
    EXPECT_GT(failed, 0u);
    EXPECT_TRUE((*b)->LoadSprite("Blue_block"));  // loaded before, kept
    std::filesystem::remove_all(dir);
}

// A small archive whose directory promises more than a bundle may unpack to is refused when it
// is opened, before anything is unpacked.
TEST(BadBundles, AnArchiveThatPromisesTooMuchIsRefused) {
    std::string path = Scratch("bundle-bomb.zip");
    std::filesystem::remove(path);
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    const std::string manifest = Manifest(R"({"name": "big", "type": "data", "file": "big.bin"})");
    // The size 1000 is 0x000003E8, so the highest byte of the size field is 0 until the patch
    // below sets it.
    const std::string zeros(1000, '\0');
    zip_file_add(z, "manifest.json", zip_source_buffer(z, manifest.data(), manifest.size(), 0), 0);
    zip_int64_t big = zip_file_add(z, "big.bin", zip_source_buffer(z, zeros.data(), 1000, 0), 0);
    // Deflated, unlike the entries Zip makes, so the archive can hold a few bytes for this entry
    // and still promise a large unpacked size.
    zip_set_file_compression(z, static_cast<zip_uint64_t>(big), ZIP_CM_DEFLATE, 9);
    ASSERT_EQ(zip_close(z), 0);
    std::vector<uint8_t> bytes = ReadAll(path);
    // The archive must be accepted before it is patched. Otherwise the refusal at the end could
    // come from some other mistake in how it was built.
    ASSERT_TRUE(AssetBundle::LoadFromMemory(bytes, "sound"));
    // The entry's unpacked size, in its local header and in the directory: 768 MiB.
    auto patch = [&](uint32_t signature, size_t sizeAt, size_t nameLengthAt, size_t nameAt) {
        int patched = 0;
        // The name is the last field read, so a record whose seven name bytes fit in the buffer
        // has its other fields inside it too.
        for (size_t i = 0; i + nameAt + 7 <= bytes.size(); ++i) {
            // Zip numbers are little-endian. The top byte is cast before the shift so that it
            // cannot run into the sign bit of an int.
            uint32_t sig = bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 |
                           static_cast<uint32_t>(bytes[i + 3]) << 24;
            // The signature alone could turn up by chance, and the manifest has a record of the
            // same kind. Name length 7 and the name itself single out big.bin.
            if (sig == signature && bytes[i + nameLengthAt] == 7 &&
                std::memcmp(&bytes[i + nameAt], "big.bin", 7) == 0) {
                // This is the highest byte of the little-endian size. 0x000003E8 becomes
                // 0x300003E8, which is 768 MiB and 1000 bytes, well over the limit of 512 MiB.
                bytes[i + sizeAt + 3] = 0x30;
                ++patched;
            }
        }
        return patched;
    };
    // The local header and the directory record hold the same fields at different offsets. Both
    // are patched so that they still agree and the size is the only thing to object to.
    ASSERT_EQ(patch(0x04034b50, 22, 26, 30), 1);
    ASSERT_EQ(patch(0x02014b50, 24, 28, 46), 1);
    std::filesystem::remove(path);
    auto b = AssetBundle::LoadFromMemory(bytes, "bomb");
    ASSERT_FALSE(b);
    EXPECT_NE(b.GetError().message.find("unpack to more than 512 MiB"), std::string::npos)
        << b.GetError().message;
}

// A picture is a PNG whose header promises no more than 4096 x 4096 pixels; it stays encoded
// until it is drawn. Anything else is an error value, never a decode of whatever it promises.
TEST(BadBundles, APictureIsAPngOfASaneSize) {
    const std::string png = PngOf("cube", "Red_block");
    // Copies a real PNG and overwrites the width at bytes 16 to 19 and the height at bytes 20 to
    // 23, highest byte first. They follow the 8-byte signature and the length and type of the
    // header chunk. A height of 4097 becomes 00 00 10 01. The pixel data and the chunk's checksum
    // stay as they were, so a changed size is a promise the picture does not keep.
    auto sized = [&](uint32_t w, uint32_t h) {
        std::vector<uint8_t> b(png.begin(), png.end());
        for (int i = 0; i < 4; ++i) {
            b[16 + i] = static_cast<uint8_t>(w >> (24 - 8 * i));
            b[20 + i] = static_cast<uint8_t>(h >> (24 - 8 * i));
        }
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;  // none: made, still encoded
    };
    const std::string gif = "GIF89a\x01\x00\x01\x00\x00\x00\x00;";
    // The limit is tested on both sides: 4096 x 4096 is accepted, and one more row is refused.
    for (const Case& c :
         {Case{"a PNG", sized(128, 128), nullptr}, Case{"the largest", sized(4096, 4096), nullptr},
          Case{"a row too many", sized(4096, 4097), "more than 4096 x 4096"},
          Case{"a bomb", sized(60000, 60000), "is 60000 x 60000 pixels"},
          Case{"another format", {gif.begin(), gif.end()}, "is not a PNG"},
          Case{"nothing", {}, "is not a PNG"}}) {
        auto t = Texture::FromEncoded(c.bytes, c.what);
        // Stops on a wrong outcome, so that below a value is read only where there is one, and
        // c.error is used only where it is not null.
        ASSERT_EQ(static_cast<bool>(t), c.error == nullptr) << c.what;
        if (t) {
            // The 4096 x 4096 case has pixel data for a far smaller picture, so being accepted
            // here means the header was read and nothing more.
            EXPECT_FALSE((*t)->IsDecoded()) << c.what;
        } else {
            EXPECT_NE(t.GetError().message.find(c.error), std::string::npos)
                << c.what << ": " << t.GetError().message;
        }
    }
}

// Each case breaks one thing, from the archive as a whole down to one field of one asset, and the
// message must name that fault. All of these are found when the bundle is opened, before any asset
// is asked for.
TEST(BadBundles, ABadManifestIsAnErrorValue) {
    std::string png = PngOf("cube", "Red_block");
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
        const char* message;
    } cases[] = {
        {"no manifest", {{"a.png", png}}, "no manifest"},
        {"not JSON", {{"manifest.json", "{"}}, "not JSON"},
        {"no name", {{"manifest.json", R"({"format": 1, "assets": []})"}}, "no bundle name"},
        {"newer format",
         {{"manifest.json", R"({"name": "x", "format": 2, "assets": []})"}},
         "unsupported manifest format"},
        {"missing file",
         {{"manifest.json", Manifest(R"({"name": "a", "type": "sprite", "file": "a.png"})")}},
         "is missing"},
        {"unknown type",
         {{"manifest.json", Manifest(R"({"name": "a", "type": "mesh", "file": "a.png"})")},
          {"a.png", png}},
         "unknown type"},
        {"name twice",
         {{"manifest.json", Manifest(R"({"name": "a", "type": "sprite", "file": "a.png"},
                                        {"name": "a", "type": "sprite", "file": "a.png"})")},
          {"a.png", png}},
         "used twice"},
        {"bad rect",
         {{"manifest.json",
           Manifest(R"({"name": "a", "type": "sprite", "file": "a.png", "rect": [0, 0, "x", 1]})")},
          {"a.png", png}},
         "bad rect"},
    };
    for (auto& c : cases) {
        auto b = AssetBundle::LoadFromMemory(Zip(c.entries), c.what);
        ASSERT_FALSE(b) << c.what;
        EXPECT_NE(b.GetError().message.find(c.message), std::string::npos)
            << c.what << ": " << b.GetError().message;
    }
}

// Here the manifest is well formed and each file it names is present, so the bundle opens. The
// faults are in the contents and show only when the asset concerned is loaded.
TEST(BadBundles, BadAssetsFailWhenLoadedAndTheRestStillLoad) {
    std::string png = PngOf("cube", "Red_block");
    auto b = AssetBundle::LoadFromMemory(
        Zip({{"manifest.json", Manifest(R"({"name": "good", "type": "sprite", "file": "a.png"},
                          {"name": "outside", "type": "sprite", "file": "a.png",
                           "rect": [100, 100, 64, 64]},
                          {"name": "garbage", "type": "sprite", "file": "g.png"},
                          {"name": "noise", "type": "sound", "file": "g.png"},
                          {"name": "popup", "type": "template", "file": "g.png"})")},
             {"a.png", png},
             {"g.png", "not a picture at all"}}),
        "mixed");
    ASSERT_TRUE(b) << b.GetError().message;
    // Shares a.png with the asset called outside, so a rect that does not fit must not spoil the
    // file for others.
    EXPECT_TRUE((*b)->LoadSprite("good"));
    // The rect starts at 100 and is 64 wide, so it would end at 164 in a texture of 128. The
    // numbers themselves are valid, so this is found on loading, whereas a rect that holds a
    // string is refused at opening.
    auto outside = (*b)->LoadSprite("outside");
    ASSERT_FALSE(outside);
    EXPECT_NE(outside.GetError().message.find("outside its 128x128 texture"), std::string::npos)
        << outside.GetError().message;
    // The same text file is listed as a sprite, a sound and a template, so each of the three
    // loaders has to reject it by itself.
    EXPECT_FALSE((*b)->LoadSprite("garbage"));
    EXPECT_FALSE((*b)->LoadAudioClip("noise"));
    EXPECT_FALSE((*b)->LoadTemplate("popup"));
    // A name that is not in the manifest is an error value as well, both for loading and for
    // asking its type.
    EXPECT_FALSE((*b)->LoadSprite("absent"));
    EXPECT_FALSE((*b)->TypeOf("absent"));
}

TEST(BadBundles, ADamagedEntryIsAnErrorWhenRead) {
    std::string png = PngOf("cube", "Red_block");
    std::vector<uint8_t> z =
        Zip({{"manifest.json", Manifest(R"({"name": "a", "type": "sprite", "file": "a.png"})")},
             {"a.png", png}});
    // Flip a byte inside the stored picture (past its local header): the checksum catches it.
    std::vector<uint8_t> needle(png.begin() + 16, png.begin() + 48);
    auto at = std::search(z.begin(), z.end(), needle.begin(), needle.end());
    ASSERT_NE(at, z.end());
    *at ^= 0xFF;
    auto b = AssetBundle::LoadFromMemory(z, "damaged");
    ASSERT_TRUE(b) << b.GetError().message;  // the archive's structure is sound
    // The message must speak of damage, not of a picture that is too large: the checksum has to be
    // compared before the altered width is believed.
    auto s = (*b)->LoadSprite("a");
    ASSERT_FALSE(s);
    EXPECT_NE(s.GetError().message.find("damaged"), std::string::npos) << s.GetError().message;
}

TEST(BundleFolder, ListsTheBuiltBundles) {
    auto all = BundleFolder::List();
    // List gives full paths, so they are compared with what Built returns. Other files in the
    // folder do no harm.
    for (const char* name : {"cube", "music", "templates", "ui"}) {
        EXPECT_NE(std::find(all.begin(), all.end(), Built(name)), all.end()) << name;
    }
    // The folder is set for the whole process, not for an object, so this comes after the checks
    // that need the built bundles. A folder that does not exist gives an empty list, not an error.
    BundleFolder::Set("/no/such/folder");
    EXPECT_TRUE(BundleFolder::List().empty());
}
