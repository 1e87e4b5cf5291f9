// VOTable result tables: the settings as PARAMs, one FIELD for each column, the rows as
// TABLEDATA. Version 1.3, whose unit attributes are in the CDS syntax (VOTable 1.4 takes
// VOUnits, which have no logarithmic units such as the "[cm/s2]" of log g); the texts a
// table brings in (names, spectral types) are unicodeChar, the program's own ASCII char.
#include <ostream>
#include <string>
#include <string_view>

#include "tables/textwriter.h"
#include "tables/votable.h"

namespace quorvel {

namespace {

std::string xmlescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // Control characters are not allowed in XML 1.0.
                out += static_cast<unsigned char>(c) < 0x20 && c != '\t' ? ' ' : c;
        }
    }
    return out;
}

class votablewriter : public textwriter {
  public:
    using textwriter::textwriter;

  private:
    void header(std::ostream& o) const override {
        o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<VOTABLE version=\"1.3\" xmlns=\"http://www.ivoa.net/xml/VOTable/v1.3\">\n"
             "<RESOURCE type=\"results\">\n"
             "<TABLE name=\"results\">\n";
        o << "<DESCRIPTION>Stellar parameters from photometry</DESCRIPTION>\n";
        for (const auto& [name, value] : settings().values) {
            o << "<PARAM name=\"" << xmlescaped(name)
              << "\" datatype=\"char\" arraysize=\"*\" value=\"" << xmlescaped(value) << "\"/>\n";
        }
        for (const auto& c : columns()) {
            o << "<FIELD name=\"" << xmlescaped(c.name) << "\" datatype=\"";
            if (c.name == "WarningFlags") {
                o << "int\"";
            } else if (c.text) {
                o << (c.csvname == "Name" || c.csvname == "Spec. Type" ? "unicodeChar" : "char")
                  << "\" arraysize=\"*\"";
            } else {
                o << "double\"";
            }
            if (const std::string unit = resultunit(c, unitsyntax::cds); !unit.empty())
                o << " unit=\"" << xmlescaped(unit) << "\"";
            if (!c.ucd.empty()) o << " ucd=\"" << xmlescaped(c.ucd) << "\"";
            o << "><DESCRIPTION>" << xmlescaped(c.description) << "</DESCRIPTION></FIELD>\n";
        }
        // The input's columns: texts as unicodeChar (an input's texts may be any), integers
        // as long with the smallest long as null.
        for (const auto& k : keptcolumns()) {
            o << "<FIELD name=\"" << xmlescaped(k.name) << "\" datatype=\"";
            switch (k.type) {
                case keptcolumn::kind::text:
                    o << "unicodeChar\" arraysize=\"*\"";
                    break;
                case keptcolumn::kind::integer:
                    o << "long\"";
                    break;
                case keptcolumn::kind::single:
                    o << "float\"";
                    break;
                case keptcolumn::kind::real:
                    o << "double\"";
                    break;
            }
            if (!k.unit.empty()) o << " unit=\"" << xmlescaped(k.unit) << "\"";
            if (!k.ucd.empty()) o << " ucd=\"" << xmlescaped(k.ucd) << "\"";
            o << "><DESCRIPTION>Column of the input table</DESCRIPTION>";
            if (k.type == keptcolumn::kind::integer)
                o << "<VALUES null=\"" << integernull << "\"/>";
            o << "</FIELD>\n";
        }
        o << "<DATA><TABLEDATA>\n";
    }
    std::string_view nullinteger() const override { return integernull; }
    static constexpr std::string_view integernull = "-9223372036854775808";
    void openrow() override { line_ += "<TR>"; }
    void closerow() override { line_ += "</TR>"; }
    void cell(const std::string& value, bool text, bool first) override {
        (void)text, (void)first;
        if (value.empty()) {
            line_ += "<TD/>";
        } else {
            line_ += "<TD>";
            line_ += xmlescaped(value);
            line_ += "</TD>";
        }
    }
    std::string_view closing() const override {
        return "</TABLEDATA></DATA>\n</TABLE>\n</RESOURCE>\n</VOTABLE>\n";
    }
};

}  // namespace

std::unique_ptr<tablewriter> makevotablewriter(tablesystem system, const tablesettings& settings) {
    return std::make_unique<votablewriter>(system, settings);
}

}  // namespace quorvel
