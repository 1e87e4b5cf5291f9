// VOTable star tables (TABLEDATA, BINARY, BINARY2; nulls; sizes beyond the record or the
// file) and VOTable result tables.
#include <gtest/gtest.h>

#include <string>

#include "tablefixture.h"
#include "tables/votable.h"

using namespace quorvel;
using namespace tablefixture;

// VOTable documents, literal or built byte by byte, are written to a scratch directory and read
// back through opentablereader, directly or by way of the fixture's helper. Good documents are
// checked by their rows as text; bad ones must end in an error that states the reason and contains
// the path. An error can come from the open or only while rows are read, so the checks on damaged
// streams take in both stages. The last test checks the writer by searching its output for
// fragments.
TEST(VOTableReader, TabledataWithNullsAndOwnOrder) {
    testutil::scratchdir dir;
    // The columns stand in an order unlike that of the row, so they can only be placed by name: c1
    // comes first here but is column 8 of the row. The spellings vary too, as in "(b-y)", "M1" and
    // "Vmag".
    const auto path = dir.write("cat.vot", R"x(<?xml version="1.0"?>
<VOTABLE version="1.4" xmlns="http://www.ivoa.net/xml/VOTable/v1.3">
<RESOURCE><TABLE>
<FIELD name="c1" datatype="double"/>
<FIELD name="Name" datatype="char" arraysize="*"/>
<FIELD name="(b-y)" datatype="float"/>
<FIELD name="M1" datatype="double"/>
<FIELD name="Vmag" datatype="double"/>
<FIELD name="Hbeta" datatype="short"><VALUES null="-1"/></FIELD>
<FIELD name="Plx" datatype="double"/>
<DATA><TABLEDATA>
<TR><TD>0.9</TD><TD>HD 1 &amp; 2</TD><TD>0.123</TD><TD>0.2</TD><TD>5.65</TD><TD>3</TD><TD>1.5e1</TD></TR>
<TR><TD/><TD>HD 2</TD><TD>NaN</TD><TD> 0.1 </TD><TD>7</TD><TD>-1</TD><TD></TD></TR>
</TABLEDATA></DATA></TABLE></RESOURCE>
<RESOURCE><TABLE><FIELD name="x" datatype="int"/><DATA><TABLEDATA><TR><TD>1</TD></TR></TABLEDATA></DATA></TABLE></RESOURCE>
</VOTABLE>
)x");
    std::string error;
    auto reader = opentablereader(path, tablesystem::stromgren, "", error);
    ASSERT_TRUE(reader) << error;
    const auto rows = readall(*reader);
    EXPECT_EQ(reader->error(), "");
    ASSERT_EQ(rows.size(), 2u);  // the first TABLE only
    // The entity is decoded, giving "HD 1 & 2", and 1.5e1 comes out as 15. Hbeta lands at index 9
    // and the parallax at index 12, counted from 0; the empty strings between are columns this
    // table does not give.
    const std::array<std::string, 15> first = {
        "HD 1 & 2", "5.65", "", "0.123", "", "0.2", "", "0.9", "", "3", "", "", "15", "", ""};
    EXPECT_EQ(rows[0].field, first);
    // Three kinds of null all become an empty field: the empty element for c1, NaN for b-y, and -1
    // for Hbeta, which its VALUES element declares as null. The m1 cell is a real value that only
    // loses the spaces around it.
    EXPECT_EQ(rows[1][8], "");
    EXPECT_EQ(rows[1][4], "");
    EXPECT_EQ(rows[1][6], "0.1");
    EXPECT_EQ(rows[1][10], "");
}

// The same 500 stars go through both binary encodings. The rows are built as bytes, encoded as
// base64 and set in a document, so that the null handling of BINARY and BINARY2 can be compared on
// equal data.
TEST(VOTableReader, Binary2WithNullFlagsAndBinaryWithVariableText) {
    // Two fields: Vmag (double), Name (char, variable), then b-y m1 c1 as floats.
    auto be = [](auto v) {
        std::string s;
        // VOTable binary data is big-endian. The type of the argument sets the width, so callers
        // must pass exactly the type that the FIELD declares.
        putbig(s, v);
        return s;
    };
    auto base64 = [](const std::string& bytes) {
        static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        std::size_t k = 0;
        // Writing the test as k + 2 < size avoids a subtraction that would wrap for input shorter
        // than three bytes. Zero, one or two bytes are left over for the padding below.
        for (; k + 2 < bytes.size(); k += 3) {
            const unsigned v = (static_cast<unsigned char>(bytes[k]) << 16) |
                               (static_cast<unsigned char>(bytes[k + 1]) << 8) |
                               static_cast<unsigned char>(bytes[k + 2]);
            for (int s = 18; s >= 0; s -= 6) out += a[(v >> s) & 63];
            // The group starting at byte 54 completes 57 bytes, which are 76 characters, so the
            // reader must accept line breaks within the base64 text.
            if (k % 57 == 54) out += "\n";
        }
        // One byte left gives two characters and "==", two bytes give three characters and "=".
        // The BINARY data here is 14890 bytes and leaves one over; the BINARY2 data is 15390 bytes
        // and needs no padding.
        if (bytes.size() - k == 1) {
            const unsigned v = static_cast<unsigned char>(bytes[k]) << 16;
            // Starting from an empty string makes each + append a character; without it the first
            // two characters would be added as integers.
            out += std::string() + a[(v >> 18) & 63] + a[(v >> 12) & 63] + "==";
        } else if (bytes.size() - k == 2) {
            const unsigned v = (static_cast<unsigned char>(bytes[k]) << 16) |
                               (static_cast<unsigned char>(bytes[k + 1]) << 8);
            out += std::string() + a[(v >> 18) & 63] + a[(v >> 12) & 63] + a[(v >> 6) & 63] + "=";
        }
        return out;
    };
    auto rowbytes = [&](bool binary2, char nullflags, double v, const std::string& name, float by) {
        std::string r;
        // BINARY2 puts one null bit per field before the record, rounded up to whole bytes, so
        // five fields take one byte. The highest bit belongs to the first field, so 0x80 marks
        // Vmag as null.
        if (binary2) r += nullflags;
        // The name is preceded by its length as a four-byte count. For "HD 0" the record is 8 + 4
        // + 4 + 12 = 28 bytes, or 29 with the flags.
        r += be(v) + be(static_cast<std::int32_t>(name.size())) + name + be(by) + be(0.2f) +
             be(0.9f);
        return r;
    };
    const std::string fields =
        R"(<FIELD name="Vmag" datatype="double"/><FIELD name="Name" datatype="char" arraysize="*"/>
<FIELD name="b-y" datatype="float"/><FIELD name="m1" datatype="float"/><FIELD name="c1" datatype="float"/>)";
    testutil::scratchdir dir;
    for (const bool binary2 : {false, true}) {
        std::string data;
        for (int k = 0; k < 500; ++k) {
            // The flagged row still carries 6.65 in its bytes, so only the flag can make its
            // magnitude empty. Plain BINARY has no flags, and rowbytes drops the argument there.
            data += rowbytes(binary2, k == 1 ? static_cast<char>(0x80) : 0, 5.65 + k,
                             "HD " + std::to_string(k), k == 2 ? std::nanf("") : 0.123f);
        }
        const std::string tag = binary2 ? "BINARY2" : "BINARY";
        const std::string doc = "<?xml version=\"1.0\"?>\n<VOTABLE><RESOURCE><TABLE>" + fields +
                                "<DATA><" + tag + "><STREAM encoding=\"base64\">\n" + base64(data) +
                                "\n</STREAM></" + tag + "></DATA></TABLE></RESOURCE></VOTABLE>\n";
        const auto path = dir.write(tag + ".vot", doc);
        std::string error;
        auto reader = opentablereader(path, tablesystem::stromgren, "", error);
        ASSERT_TRUE(reader) << error;
        const auto rows = readall(*reader);
        EXPECT_EQ(reader->error(), "") << tag;
        ASSERT_EQ(rows.size(), 500u) << tag;
        EXPECT_EQ(rows[0][1], "HD 0");
        EXPECT_EQ(rows[0][2], "5.65");
        EXPECT_EQ(rows[0][4], "0.123");
        // A float must be printed with the digits that suit its own precision; widened to double
        // and printed in full, 0.2f would show as 0.200000003.
        EXPECT_EQ(rows[0][6], "0.2");
        EXPECT_EQ(rows[1][2], binary2 ? "" : "6.65") << tag;  // flagged null in BINARY2
        EXPECT_EQ(rows[2][4], "");                            // NaN
        EXPECT_EQ(rows[499][1], "HD 499");

        // Cut inside the stream: a clear error naming the file, never a crash.
        for (const std::size_t at : {doc.size() / 2, doc.size() - 40, std::size_t{150}}) {
            // The three cuts fall in different places: the half in the base64 text, 40 bytes from
            // the end in the closing tags after the last row, and 150 in the FIELD declaration of
            // b-y, before any data.
            const auto cut =
                dir.write("cut" + tag + std::to_string(at) + ".vot", doc.substr(0, at));
            error.clear();
            auto r = opentablereader(cut, tablesystem::stromgren, "", error);
            // A cut may be noticed at the open or only on reaching the missing part, so a reader
            // that did open is read to its end before its error is taken.
            if (r) {
                readall(*r);
                error = r->error();
            }
            EXPECT_NE(error.find(cut), std::string::npos) << at << ": " << error;
        }
    }
}

TEST(VOTableReader, NotAVOTable) {
    testutil::scratchdir dir;
    const struct {
        const char* name;
        const char* text;
        const char* says;
    } cases[] = {
        {"a.xml", "<?xml version=\"1.0\"?><html><body/></html>", "holds no TABLE"},
        {"b.xml",
         "<?xml version=\"1.0\"?><VOTABLE><RESOURCE><TABLE><FIELD name=", "not well-formed"},
        {"c.xml",
         "<?xml version=\"1.0\"?><VOTABLE><TABLE><FIELD name=\"V\"/><FIELD name=\"b-y\"/><FIELD "
         "name=\"m1\"/><FIELD name=\"c1\"/><DATA><FITS/></DATA></TABLE></VOTABLE>",
         "FITS serialisation"}};
    // All three are refused at the open. The third has the V, b-y, m1 and c1 columns, so its
    // serialisation is what it is refused for and not a missing column.
    for (const auto& c : cases) {
        const auto path = dir.write(c.name, c.text);
        std::string error;
        EXPECT_FALSE(opentablereader(path, tablesystem::stromgren, "", error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
}

TEST(VOTableSizes, FieldSizesBeyondTheRecordOrTheFileAreNamedErrors) {
    // A unicodeChar name of 2^63 + 1 elements: count * 2 wrapped to 2 bytes once, and the
    // name was filled from the bytes after the record. Now every size a FIELD or the stream
    // gives is checked before it is used.
    std::string name;
    // Each unicodeChar is two bytes, so this name is four bytes long.
    putbig(name, static_cast<std::uint16_t>('H'));
    putbig(name, static_cast<std::uint16_t>('D'));
    const std::string wrapped =
        "<FIELD name=\"Name\" datatype=\"unicodeChar\" arraysize=\"9223372036854775809\"/>";
    std::string huge;  // a variable count the rest of the file cannot hold
    // This is 4294967280 elements, or 8589934560 bytes. That fits in 64 bits, so a check for
    // overflow alone would let it pass; it has to be compared with what is left of the file.
    putbig(huge, std::uint32_t{0xFFFFFFF0u});
    // Each case aims at one step of the size arithmetic. 4294967296x4294967296 is 2^64, which
    // wraps to 0. 2^64 - 1 bits rounded up to bytes by adding 7 first would wrap to 6 and give 0
    // bytes, where the true size is 2^61. The 100000000 characters overflow nothing and are
    // refused only by comparison with the file size.
    const struct {
        const char* what;
        std::string doc;
        const char* says;
    } cases[] = {
        {"unicodeChar count wrapping", binaryvot(wrapped + vfields, name + fourfloats()),
         "arraysize=\"9223372036854775809\""},
        {"BINARY2 too",
         binaryvot(wrapped + vfields, std::string(1, '\0') + name + fourfloats(), "BINARY2"),
         "arraysize=\"9223372036854775809\""},
        {"product beyond 64 bits",
         binaryvot("<FIELD name=\"Name\" datatype=\"char\" arraysize=\"4294967296x4294967296\"/>" +
                       std::string(vfields),
                   "HD" + fourfloats()),
         "arraysize=\"4294967296x4294967296\""},
        {"record larger than the file",
         binaryvot("<FIELD name=\"Name\" datatype=\"char\" arraysize=\"100000000\"/>" +
                       std::string(vfields),
                   "HD" + fourfloats()),
         "more than the whole file holds"},
        {"bits beyond 64-bit bytes",
         binaryvot("<FIELD name=\"f\" datatype=\"bit\" arraysize=\"18446744073709551615\"/>" +
                       std::string("<FIELD name=\"Name\" datatype=\"char\" arraysize=\"2\"/>") +
                       vfields,
                   "HD" + fourfloats()),
         "more than the whole file holds"},
        {"not a size",
         binaryvot(
             "<FIELD name=\"Name\" datatype=\"char\" arraysize=\"ten\"/>" + std::string(vfields),
             "HD" + fourfloats()),
         "arraysize=\"ten\""},
        {"variable count beyond the file",
         binaryvot("<FIELD name=\"Name\" datatype=\"unicodeChar\" arraysize=\"*\"/>" +
                       std::string(vfields),
                   huge + name + fourfloats()),
         "more than the rest of the file holds"},
        {"declared entities",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE VOTABLE [<!ENTITY a \"aaaaaaaaaa\">]>\n"
         "<VOTABLE><RESOURCE><TABLE><FIELD name=\"Name\" datatype=\"char\" arraysize=\"*\"/>" +
             std::string(vfields) +
             "<DATA><TABLEDATA><TR><TD>&a;&a;</TD><TD>5</TD><TD>0.2</TD><TD>0.2</TD>"
             "<TD>0.9</TD></TR></TABLEDATA></DATA></TABLE></RESOURCE></VOTABLE>\n",
         "declares the XML entity \"a\""},
        // The checks of BINARY passed by (fuzz/findings/tables-votable-stream-outside-binary).
        {"STREAM outside BINARY", binaryvot(wrapped + vfields, name + fourfloats(), "BHNARY"),
         "a STREAM outside BINARY and BINARY2"},
    };
    testutil::scratchdir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = dir.write("bad.vot", c.doc);
        std::string error;
        const auto stars = names(path, error);
        // No star may be delivered from a bad document, not even one before the error.
        EXPECT_TRUE(stars.empty());
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    // The same sizes, read as they are meant: a two-element unicodeChar name and a
    // variable-length one (BINARY2 opens each record with its null flags); an arraysize in
    // TABLEDATA is only a description.
    std::string two;
    // The count is in elements and not in bytes: 2 here stands for the four bytes of the name.
    putbig(two, std::uint32_t{2});
    // The TABLEDATA case reuses the arraysize that is refused in binary data. It is harmless here
    // because the tags, not the declared size, bound the text of a cell.
    const struct {
        const char* what;
        std::string doc;
    } good[] = {
        {"fixed", binaryvot("<FIELD name=\"Name\" datatype=\"unicodeChar\" arraysize=\"2\"/>" +
                                std::string(vfields),
                            name + fourfloats())},
        {"variable", binaryvot("<FIELD name=\"Name\" datatype=\"unicodeChar\" arraysize=\"*\"/>" +
                                   std::string(vfields),
                               std::string(1, '\0') + two + name + fourfloats(), "BINARY2")},
        {"TABLEDATA",
         "<?xml version=\"1.0\"?>\n<VOTABLE><RESOURCE><TABLE>" + wrapped + vfields +
             "<DATA><TABLEDATA><TR><TD>HD</TD><TD>5.5</TD><TD>0.25</TD><TD>0.2</TD><TD>0.9</TD>"
             "</TR></TABLEDATA></DATA></TABLE></RESOURCE></VOTABLE>\n"},
    };
    for (const auto& g : good) {
        SCOPED_TRACE(g.what);
        std::string error;
        const auto stars = names(dir.write("good.vot", g.doc), error);
        EXPECT_EQ(error, "");
        ASSERT_EQ(stars.size(), 1u);
        EXPECT_EQ(stars[0], "HD");
    }
}

// One result star is written as a VOTable: settings become PARAM elements, columns become FIELDs
// with unit and ucd, and the star becomes a TR.
TEST(VOTableWriter, ParamsFieldsAndRowsWithNullsAndFlags) {
    testutil::scratchdir dir;
    std::string text;
    ASSERT_NO_FATAL_FAILURE(writeonestar(dir, "r.vot", tableformat::votable, text));
    // Each fragment is searched for separately, so their order is not checked. An absent e_V must
    // be an empty TD, which keeps later cells under their own FIELDs, and the last fragment shows
    // that the elements were closed.
    for (const char* part :
         {"<PARAM name=\"calibrations\" datatype=\"char\" arraysize=\"*\" "
          "value=\"ribas,castelli\"/>",
          "<FIELD name=\"Teff_Ribas1997\" datatype=\"double\" unit=\"K\" "
          "ucd=\"phys.temperature.effective\">",
          "<FIELD name=\"WarningFlags\" datatype=\"int\"",
          "<TR><TD>alpha CMa, Sirius</TD><TD>5.6500</TD><TD/><TD>0.1230</TD>",
          "<TD>Hbeta estimated from spectral type; out of Ribas1997 calibration;</TD><TD>9500</TD>",
          "<TD>0.1000</TD><TD>6</TD></TR>",
          "</TABLEDATA></DATA>\n</TABLE>\n</RESOURCE>\n</VOTABLE>\n"}) {
        EXPECT_NE(text.find(part), std::string::npos) << "r.vot: " << part << "\n" << text;
    }
}
