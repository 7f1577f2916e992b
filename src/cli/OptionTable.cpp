/*
 * Describes the command-line interface as two constant tables, one entry per command and one per
 * option with a bit mask of the commands that take it, and answers every question about options
 * from them. Two compile-time checks keep the tables consistent: the commands stand in CliCommand
 * order so InfoOf can index them, and an option names a value exactly when its kind is not None.
 * KnownOptionsOf gives the parser its list, IsOptionOf and RepeatableOptionsOf answer single
 * questions, and OptionsHelp lays out each command's --help text at its column through HelpLines.
 */
#include "cli/OptionTable.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {
using C = CliCommand;
using V = OptionValue;
using L = HelpLayout;

// constexpr, so the option entries can join commands with | inside a constant initializer; it adds
// only brevity to CommandBit.
constexpr unsigned Bit(CliCommand command) {
    return CommandBit(command);
}

// Per command: its number, the name typed on the command line, the column at which OptionsHelp
// starts each option's help, and a short option shared by several of its options, or nullptr. For
// scan, "-j" is both --jobs and --threads. Create and CreateSite share the name "create", New and
// NewSite the name "new"; the site variants are separate entries with their own option sets and
// columns.
constexpr CliCommandInfo kCommands[] = {
    {C::Dvxn, "dvxn", 17, nullptr},   {C::Show, "show", 0, nullptr},
    {C::Create, "create", 18, "-j"},  {C::CreateSite, "create", 18, nullptr},
    {C::Scan, "scan", 17, "-j"},      {C::New, "new", 17, nullptr},
    {C::NewSite, "new", 17, nullptr}, {C::Rules, "rules", 20, nullptr},
    {C::Probe, "probe", 20, nullptr}, {C::Links, "links", 16, nullptr},
    {C::Update, "update", 17, "-j"},  {C::Keygen, "keygen", 8, nullptr},
    {C::Sign, "sign", 17, nullptr},   {C::History, "history", 17, nullptr},
};

// InfoOf finds a command's entry by its number.
constexpr bool InCommandOrder() {
    // Each entry's command must equal its index, because InfoOf reads kCommands[command] with no
    // search. Swapping two entries or leaving one out makes this false and stops the build at the
    // static_assert below.
    for (std::size_t i = 0; i < std::size(kCommands); ++i) {
        // The cast relies on CliCommand's values running 0, 1, 2 and on in the order above, so
        // Dvxn, the first entry, must be 0.
        if (static_cast<std::size_t>(kCommands[i].command) != i)
            return false;
    }
    return true;
}
static_assert(InCommandOrder(), "kCommands lists the commands in the order of CliCommand");

// Each command lists its options in --help in the order they stand here. An option whose
// explanation differs between commands has an entry per explanation.
constexpr CliOption kOptions[] = {
    {Bit(C::Create), "--relative", 0, nullptr, V::None,
     "local rows with the path below FOLDER alone, such as 2024/a.jpg (type 3)", L::Column, 0},
    {Bit(C::Create), "--prefix", 0, "TEXT", V::Text,
     "local rows with TEXT followed directly by the path below FOLDER (no\n"
     "separator is added); type 2 when TEXT begins with \"/\", else type 3",
     L::Column, 0},
    {Bit(C::Create), "--web", 0, "BASE-URL", V::Text,
     "web rows: BASE-URL, \"/\" and the path below FOLDER, with the local\n"
     "file's size, each name percent-encoded where a URL needs it (\"a b?.txt\"\n"
     "gives \"a%20b%3F.txt\"); type 4 when BASE-URL begins with \"http://\" or\n"
     "\"https://\" in any letter case, else type 1",
     L::Column, 0},
    {Bit(C::CreateSite), "--site", 0, "URL", V::Text, "the start page, or a sitemap", L::Column, 0},
    {Bit(C::Scan) | Bit(C::Update), "--base", 0, "FOLDER", V::Folder,
     "the folder the rows of a type 3 file are below; needed for type 3,\n"
     "not used for type 2. A relative FOLDER is taken from the current folder\n"
     "(\".\" and \"..\" resolved by name) and one \"/\" is added at the end.",
     L::Column, 0},
    {Bit(C::Scan), "--quick", 0, nullptr, V::None,
     "compare the sizes only: writes the log, leaves FILE.fls untouched", L::Column, 0},
    {Bit(C::Scan), "--yes", 0, nullptr, V::None,
     "save the log and FILE.fls even when more than half of the files (or\n"
     "links) had errors; without it such a scan writes nothing and exits with 2",
     L::Column, 0},
    {Bit(C::Scan), "--new-files", 0, "FOLDER", V::Folder,
     "after the scan, list the files below FOLDER that no row names, one\n"
     "per line as \"new: PATH\", then the line \"N new files found below\n"
     "FOLDER.\"; entries left out are named on standard error as 'dovrex-cli\n"
     "new' names them; the log stays what the scan alone writes. A file\n"
     "that no row names but that is the file of a row whose file is missing\n"
     "(same size and DVXN, one match each way) is \"moved: OLD -> NEW\"\n"
     "instead of its error and a new file; its row stays ERROR and keeps its\n"
     "values, so it is reported as moved on every scan (not with --quick,\n"
     "which reads no contents)",
     L::Column, 0},
    {Bit(C::Scan), "--no-new-files", 0, nullptr, V::None,
     "with --check: look for no new files; without it a check of a list that\n"
     "knows the folder it was made from (every list 'create' makes keeps it)\n"
     "looks for them there as --new-files does",
     L::Column, 0},
    {Bit(C::Scan), "--follow-moves", 0, nullptr, V::None,
     "with --new-files: the moved rows name the files' new places (type 3:\n"
     "below --base) and keep their values, so the next scan is clean",
     L::Column, 0},
    {Bit(C::Scan), "--jobs", 'j', "N", V::Text,
     "web: requests in flight at once, 1 to 64 (default 8); the log and\n"
     "FILE.fls are the same for every N, 1 asks one link after the other.\n"
     "-j N is --jobs for a web file and --threads for a local one",
     L::Column, 0},
    {Bit(C::Scan), "--max-time", 0, "SECONDS", V::Text,
     "web: the most one link may take, all its requests together (type 4:\n"
     "its HEAD and its body; type 1: every try) (default 120); past it the\n"
     "link is ERROR (\"over the time cap\"); 0 means no cap",
     L::Column, 0},
    {Bit(C::Scan), "--text-sizes-off", 0, nullptr, V::None,
     "web: report 0 for text files (HTML, XML...), only their errors count", L::Beside, 0},
    {Bit(C::Scan), "--no-download", 0, nullptr, V::None,
     "web: never download a text file whose server gives no size (size 0)", L::Column, 0},
    {Bit(C::Scan), "--fresh-connections", 0, nullptr, V::None,
     "web: a new connection for every type 4 link; without it connections (and\n"
     "TLS sessions) are kept for the next links to the same server",
     L::Column, 0},
    {Bit(C::Scan), "--insecure", 0, nullptr, V::None,
     "web: accept any certificate for https links; without it a certificate\n"
     "that the system does not trust, or one for another name, is a link\n"
     "error (\"certificate not trusted\")",
     L::Column, 0},
    {Bit(C::Scan), "--log", 0, "FILE", V::File,
     "write the last-scan log to FILE instead of the working folder's\n"
     "Dovrex_lastscan.log; FILE is replaced whole, so scans writing one log\n"
     "never mix their lines; when FILE is FILE.fls itself, the log is written\n"
     "over it and FILE.fls is not rewritten, as for a scan of the log",
     L::Column, 0},
    {Bit(C::Scan), "--forced-errors", 0, nullptr, V::None,
     "type 1: force-error mode, every link that is no application (a\n"
     ".zip, .exe... served as \"application/...\") ends as FORCED-ERROR",
     L::Beside, 0},
    {Bit(C::Dvxn) | Bit(C::Create) | Bit(C::Scan) | Bit(C::Update), "--threads", 'j', "N", V::Text,
     "digest up to N files, or N blocks of a large file, at once\n"
     "(default: one per processor); 1 digests one file at a time",
     L::Widen, 0},
    {Bit(C::Dvxn), "--json", 0, nullptr, V::None,
     "write JSON Lines: one object per file (kind \"measured\" or\n"
     "\"error\", path, size, dvxn, cause), then a summary object",
     L::Column, 0},
    {Bit(C::Create), "--quiet", 'q', nullptr, V::None,
     "no progress line and no size line; entries left out are still\n"
     "listed on standard error",
     L::Column, 0},
    {Bit(C::Create), "--hidden", 0, nullptr, V::None,
     "local rows for hidden entries too; advised for home and system folders\n"
     "(~/.ssh, /etc/.git), where intruders hide",
     L::Column, 0},
    {Bit(C::Create), "--exclude", 0, "PATTERN", V::Text,
     "leave out what PATTERN matches, in the style of .gitignore: \"*.log\" in\n"
     "any folder, \"cache/\" folders only, a leading \"/\" anchors at FOLDER,\n"
     "\"**\" spans folders, \"!\" includes again, the last matching rule wins;\n"
     "nothing below an excluded folder is listed. Matched against the path\n"
     "below FOLDER. May be given many times",
     L::Column, kRepeatable},
    {Bit(C::Create), "--exclude-from", 0, "FILE", V::File,
     "the patterns of FILE, one a line (blank lines and \"#\" lines skipped)", L::Column, kRepeatable},
    {Bit(C::Create), "--site", 0, "URL", V::Text,
     "a type 4 list of the live web site at URL, from its sitemap or by\n"
     "following its links: see 'dovrex-cli create --site URL --help'",
     L::Column, 0},
    {Bit(C::New), "--base", 0, "FOLDER", V::Folder,
     "the folder the rows of a type 3 file are below, as for 'scan'; needed\n"
     "for type 3, not used for type 2",
     L::Column, 0},
    {Bit(C::New), "--add", 0, nullptr, V::None,
     "append a row for each new file to FILE.fls, made as 'create' makes\n"
     "them: size and DVXN in both columns, the item as the rows name their\n"
     "files (type 2 the absolute path, type 3 the path below --base, so\n"
     "FOLDER must be --base or below it); then says how many were added.\n"
     "A read-only FILE.fls is refused before anything is done. A new\n"
     "file no row can hold gets none: named on standard error.",
     L::Column, 0},
    {Bit(C::New), "--follow-moves", 0, nullptr, V::None,
     "with --add: a new file that is the file of a row whose file is\n"
     "missing (same size and DVXN, one match each way) is printed as\n"
     "\"moved: OLD -> NEW\" (JSON kind \"moved\") and its row names NEW from\n"
     "then on, keeping its values, instead of a row being added for it",
     L::Column, 0},
    {Bit(C::NewSite), "--site", 0, "[URL]", V::Text,
     "the start page or sitemap; by default the one FILE.fls keeps", L::Column, 0},
    {Bit(C::CreateSite) | Bit(C::NewSite), "--crawl", 0, nullptr, V::None,
     "read the pages' links also when there is a sitemap", L::Column, 0},
    {Bit(C::CreateSite), "--depth", 0, "N", V::Text,
     "read pages up to N links away from the start page (default 5)", L::Column, 0},
    {Bit(C::CreateSite), "--max-urls", 0, "N", V::Text, "list at most N URLs (default 100000)", L::Column, 0},
    {Bit(C::CreateSite) | Bit(C::NewSite), "--jobs", 0, "N", V::Text,
     "at most N requests at once, and N connections to one host (default 4)", L::Column, 0},
    {Bit(C::CreateSite), "--delay", 0, "MS", V::Text,
     "wait MS milliseconds between requests to one host (default: the\n"
     "Crawl-delay of robots.txt, else 0)",
     L::Column, 0},
    {Bit(C::CreateSite), "--external", 0, nullptr, V::None,
     "list links to other hosts too, each measured once and never read", L::Column, 0},
    {Bit(C::CreateSite) | Bit(C::NewSite), "--check-anchors", 0, nullptr, V::None,
     "a link with a #fragment to a page of the site the crawl read is an error\n"
     "(\"missing anchor\") when no element of that page has that id (or <a>\n"
     "that name); named with its places as the URLs that gave \"ERROR\", no row",
     L::Column, 0},
    {Bit(C::NewSite), "--delay", 0, "MS", V::Text, "wait MS milliseconds between requests to one host",
     L::Column, 0},
    {Bit(C::NewSite), "--add", 0, nullptr, V::None,
     "append a row for each new URL to FILE.fls, made as 'create --site' makes\n"
     "them, and say how many were added; a read-only FILE.fls is refused\n"
     "before anything is done",
     L::Column, 0},
    {Bit(C::Rules), "--add", 0, "PATTERN", V::Text,
     "add a rule after the others (the patterns are those of 'dovrex-cli\n"
     "create'); one already there stays where it is",
     L::Column, kRepeatable},
    {Bit(C::Rules), "--remove", 0, "PATTERN", V::Text,
     "remove the rule PATTERN; one that is not there is refused", L::Column, kRepeatable},
    {Bit(C::Rules), "--apply", 0, nullptr, V::None,
     "also drop the rows whose files the rules now exclude, and say how\n"
     "many; without it those rows stay and are scanned",
     L::Column, 0},
    {Bit(C::Scan) | Bit(C::New) | Bit(C::NewSite) | Bit(C::Rules) | Bit(C::Update), "--wait", 0, "SECONDS",
     V::Text,
     "while another process writes FILE.fls (a scan, a change of its rows or\n"
     "rules, the window), wait up to SECONDS for it to finish (default 0: do not\n"
     "wait); still held then, exit with 2 naming that process",
     L::Column, 0},
    {Bit(C::CreateSite) | Bit(C::NewSite), "--user-agent", 0, "TEXT", V::Text,
     "send TEXT as the User-Agent of every request (default Dovrex/VERSION);\n"
     "robots.txt is still read for the agent Dovrex",
     L::Column, 0},
    {Bit(C::CreateSite) | Bit(C::NewSite), "--include-url", 0, "PATTERN", V::Text,
     "list only the URLs that PATTERN, a glob on the whole URL (\"*\" takes \"/\"\n"
     "too), or another --include-url matches; the start is always listed. Kept\n"
     "in the list (#dovrex:include-url=), which new --site adds to. May be given\n"
     "many times",
     L::Column, kRepeatable},
    {Bit(C::CreateSite) | Bit(C::NewSite), "--exclude-url", 0, "PATTERN", V::Text,
     "leave out the URLs that PATTERN matches (as --include-url): neither asked\n"
     "for nor read for links. Kept in the list (#dovrex:exclude-url=). May be\n"
     "given many times",
     L::Column, kRepeatable},
    {Bit(C::CreateSite) | Bit(C::NewSite), "--insecure", 0, nullptr, V::None,
     "accept any certificate (not checked against the trust store, any host\n"
     "name), for the crawl's requests and the measuring",
     L::Column, 0},
    {Bit(C::CreateSite), "--json", 0, nullptr, V::None,
     "write JSON Lines: one object per URL that gave \"ERROR\" (kind \"error\",\n"
     "url, cause, found_on [{url, line}], found_on_more), then a summary object",
     L::Column, 0},
    {Bit(C::Update), "--new-files", 0, "FOLDER", V::Folder,
     "add the new files below FOLDER instead of the folder the list was\n"
     "made from (which a list made before lists kept it does not know)",
     L::Column, 0},
    {Bit(C::Update), "--log", 0, "FILE", V::File,
     "write the last-scan log to FILE instead of the working folder's\n"
     "Dovrex_lastscan.log; FILE.fls itself is refused",
     L::Column, 0},
    {Bit(C::Sign) | Bit(C::Update), "--key", 0, "PRIVATE.pem", V::File,
     "the Ed25519 private key (see 'keygen') the list is signed with; update\n"
     "signs the list again once it has accepted",
     L::Column, 0},
    {Bit(C::Scan) | Bit(C::Update), "--verify-key", 0, "PUBLIC.pem", V::File,
     "before anything is measured, check FILE.fls.sig with the Ed25519 public\n"
     "key; a list that does not match its signature (or has none) is refused\n"
     "with status 2. Without it the environment's DOVREX_VERIFY_KEY names the\n"
     "key, if set",
     L::Column, 0},
    {Bit(C::Scan), "--check", 0, nullptr, V::None,
     "report as a scan does, but never rewrite FILE.fls: the list stays the\n"
     "baseline, so the status stays 1 for as long as the files differ from it\n"
     "(for timers and monitoring). The last-scan log is still written, as\n"
     "every scan writes it. A plain scan accepts the fresh values.",
     L::Column, 0},
    {Bit(C::Create), "--follow-links", 0, nullptr, V::None,
     "follow symbolic links as lists made before did: a link to a file is a\n"
     "row of that file's content, links to folders and dangling links get no\n"
     "row. Without it each link is a row of its own, measured by its target\n"
     "text and never followed, and FIFOs, sockets and devices are rows too",
     L::Column, 0},
    {Bit(C::Create) | Bit(C::Scan), "--attributes", 0, "LIST", V::Text,
     "the attributes scans compare with the list's journal: names from type,\n"
     "mode, owner, group, target, caps, inode, links, mtime, ctime, comma-\n"
     "separated (default type,mode,owner,group,target,caps), or +NAME and\n"
     "-NAME to change the list's set; create keeps it with the list, scan\n"
     "uses it for that scan only",
     L::Column, 0},
    {Bit(C::Scan), "--keep-history", 0, "DAYS", V::Text,
     "drop the journal's history older than DAYS days (default 365)", L::Column, 0},
    {Bit(C::Scan), "--content", 0, nullptr, V::None,
     "type 4: keep each link's ETag, Last-Modified and the MD5 of a body\n"
     "downloaded for its size in FILE.fls.journal (made when missing), and\n"
     "report \"changed: URL (content, same size N)\" when they differ at the\n"
     "same size; refused when the journal cannot be made or written (with\n"
     "--check: read, so refused when there is none)",
     L::Column, 0},
    {Bit(C::History), "--since", 0, "DATE", V::Text,
     "only the findings from DATE on (YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS,\n"
     "UTC)",
     L::Column, 0},
    {Bit(C::History), "--json", 0, nullptr, V::None,
     "write JSON Lines: one object per finding (time, kind, item, old, new,\n"
     "cause)",
     L::Column, 0},
    {Bit(C::Scan) | Bit(C::Update), "--json", 0, nullptr, V::None,
     "write JSON Lines on standard output instead of text: one object per\n"
     "finding, then one summary object (see the manual page)",
     L::Column, 0},
    {Bit(C::Scan) | Bit(C::Update), "--quiet", 'q', nullptr, V::None,
     "print only the findings: no progress line, no messages, no counts;\n"
     "nothing at all when there is none",
     L::Column, 0},
    {Bit(C::New), "--quiet", 'q', nullptr, V::None,
     "the new files alone, without the line that says how many were\n"
     "added",
     L::Column, 0},
    {Bit(C::New), "--json", 0, nullptr, V::None,
     "write JSON Lines: one object per new file (kind \"new\") and per\n"
     "entry left out, then a summary object (see the manual page)",
     L::Column, 0},
    {Bit(C::New), "--site", 0, "[URL]", V::Text,
     "compare a type 4 FILE.fls with the live web site: see\n"
     "'dovrex-cli new --site FILE.fls --help'",
     L::Column, 0},
    {Bit(C::NewSite), "--json", 0, nullptr, V::None,
     "write JSON Lines: one object per new URL (kind \"new\") and per URL gone\n"
     "(kind \"gone\"), then a summary object",
     L::Column, 0},
    {Bit(C::Probe), "--max-time", 0, "SECONDS", V::Text,
     "the most one URL may take, its HEAD and its body together\n"
     "(default 120); 0 means no cap",
     L::Beside, 0},
    {Bit(C::Probe), "--text-sizes-off", 0, nullptr, V::None, "report 0 for text files, only errors count",
     L::Column, 0},
    {Bit(C::Probe), "--no-download", 0, nullptr, V::None,
     "do not download a text file whose size the server does not\n"
     "report (its result is then 0)",
     L::Column, 0},
    {Bit(C::Probe), "--fresh-connections", 0, nullptr, V::None,
     "a new connection for every URL; without it a connection\n"
     "(and a TLS session) is kept for the next URL of the same server",
     L::Beside, 0},
    {Bit(C::Probe), "--quiet", 'q', nullptr, V::None, "print only the URLs that gave \"ERROR\"", L::Column,
     0},
    {Bit(C::Probe), "--json", 0, nullptr, V::None,
     "write JSON Lines: one object per URL (kind \"measured\" or\n"
     "\"error\", url, size, cause), then a summary object",
     L::Column, 0},
    {Bit(C::Probe), "--user-agent", 0, "TEXT", V::Text,
     "send TEXT as the User-Agent of every request instead of the probe's own", L::Column, 0},
    {Bit(C::Probe), "--insecure", 0, nullptr, V::None,
     "accept any certificate (not checked against the trust store,\n"
     "any host name)",
     L::Column, 0},
    {Bit(C::Scan) | Bit(C::Links), "--user-agent", 0, "TEXT", V::Text,
     "web lists: send TEXT as the User-Agent of every request instead of the\n"
     "probe's own (Dovrex/VERSION for a list made from a site)",
     L::Column, 0},
    {Bit(C::Links), "--type1", 0, nullptr, V::None,
     "ask with HTTP/1.0 over ten sockets, each link up to ten times, in\n"
     "force-error mode: a link that is no application (a .zip, .exe... served\n"
     "as \"application/...\") ends as FORCED-ERROR",
     L::Column, 0},
    {Bit(C::Links), "--max-time", 0, "SECONDS", V::Text,
     "the most one link may take, all its requests together (type 4: its\n"
     "HEAD and its body; type 1: every try) (default 120); past it the link\n"
     "is ERROR (\"over the time cap\"); 0 means no cap",
     L::Column, 0},
    {Bit(C::Links), "--fresh-connections", 0, nullptr, V::None,
     "a new connection for every type 4 link, none kept for the next link\n"
     "to the same server (for a server that mishandles kept connections)",
     L::Column, 0},
    {Bit(C::Links), "--insecure", 0, nullptr, V::None,
     "accept any certificate for https links; without it a certificate\n"
     "that the system does not trust, or one for another name, is a link\n"
     "error (\"certificate not trusted\")",
     L::Column, 0},
    {Bit(C::Links), "--log", 0, "LOG", V::File,
     "write the last-scan log to LOG instead of the working folder's\n"
     "Dovrex_lastscan.log, and Dovrex_clipboard.txt beside LOG",
     L::Column, 0},
    {Bit(C::Links), "--json", 0, nullptr, V::None,
     "write JSON Lines: one object per link error, then a summary object", L::Column, 0},
    {Bit(C::Links), "--quiet", 'q', nullptr, V::None,
     "print only the findings: no progress line, no messages, no counts", L::Column, 0},
    {Bit(C::Dvxn) | Bit(C::Create) | Bit(C::CreateSite) | Bit(C::Scan) | Bit(C::New) | Bit(C::NewSite) |
         Bit(C::Rules) | Bit(C::Probe) | Bit(C::Links) | Bit(C::Update) | Bit(C::Keygen) | Bit(C::Sign) |
         Bit(C::History),
     "--help", 'h', nullptr, V::None, "show this text", L::Column, kHelpLineOnly},
    {Bit(C::Dvxn), "--", 0, nullptr, V::None, "take every further argument as a file", L::Column,
     kHelpLineOnly},
    {Bit(C::Create), "--", 0, nullptr, V::None, "take every further argument as FOLDER or OUTPUT.fls",
     L::Column, kHelpLineOnly},
    {Bit(C::Scan) | Bit(C::Update) | Bit(C::Sign), "--", 0, nullptr, V::None,
     "take every further argument as FILE.fls", L::Column, kHelpLineOnly},
    {Bit(C::New), "--", 0, nullptr, V::None, "take every further argument as FOLDER or FILE.fls", L::Column,
     kHelpLineOnly},
    {Bit(C::Rules), "--", 0, nullptr, V::None, "take the next argument as FILE.fls", L::Column,
     kHelpLineOnly},
    {Bit(C::Probe), "--", 0, nullptr, V::None, "take every further argument as a URL", L::Column,
     kHelpLineOnly},
    {Bit(C::Links), "--", 0, nullptr, V::None, "take the next argument as FILE", L::Column, kHelpLineOnly},
    {Bit(C::History), "--", 0, nullptr, V::None, "take every further argument as FILE.fls or ITEM", L::Column,
     kHelpLineOnly},
    // show reads its own arguments (one report at a time); its --help explains them in its text.
    {Bit(C::Show), "--differences", 0, nullptr, V::None, nullptr, L::Column, 0},
    {Bit(C::Show), "--errors", 0, nullptr, V::None, nullptr, L::Column, 0},
    {Bit(C::Show), "--comments", 0, nullptr, V::None, nullptr, L::Column, 0},
    {Bit(C::Show), "--zero", 0, nullptr, V::None, nullptr, L::Column, 0},
    {Bit(C::Show), "--forced", 0, nullptr, V::None, nullptr, L::Column, 0},
    {Bit(C::Show), "--rules", 0, nullptr, V::None, nullptr, L::Column, 0},
    {Bit(C::Show), "--json", 0, nullptr, V::None, nullptr, L::Column, 0},
};

// A value name exactly where the completion is told what the value is.
constexpr bool ValuesDeclared() {
    // Runs at compile time over every entry, the help-line-only ones and show's entries without
    // help included.
    for (const CliOption& option : kOptions) {
        // Example: --prefix names "TEXT" with kind Text and passes, and --quick has neither and
        // passes. A value name with kind None, or kind Text with no name, makes the whole check
        // false. KnownOptionsOf and HelpLines rely on a null value name meaning no value.
        if ((option.value == nullptr) != (option.kind == OptionValue::None))
            return false;
    }
    return true;
}
static_assert(ValuesDeclared(), "an option takes a value exactly when it names one");

// Indexes directly, which the InCommandOrder check makes correct; command must be one of the
// listed CliCommand values, as nothing checks the bound.
const CliCommandInfo& InfoOf(CliCommand command) {
    return kCommands[static_cast<std::size_t>(command)];
}

// One option's lines of --help.
std::string HelpLines(const CliOption& option, std::size_t column) {
    // The head is two spaces, then "-X, " when the option has a short letter, the long name and,
    // after one space, the value name. Example: --threads with 'j' and "N" gives "  -j, --threads
    // N", 17 characters.
    std::string head = "  ";
    if (option.shortName != 0)
        head += std::string("-") + option.shortName + ", ";
    head += option.name;
    if (option.value != nullptr)
        head += std::string(" ") + option.value;
    std::size_t indent = column;
    // Widen moves the help column past a head that would otherwise reach it. For --threads under
    // scan (column 17), indent is max(17, 18) = 18, so the head is padded by one space and every
    // help line starts at 18. Without Widen, that head would stand alone on its line.
    if (option.layout == HelpLayout::Widen)
        indent = std::max(column, head.size() + 1);
    std::string text = head;
    // The first help line starts in one of three ways. A short head is padded to indent and the
    // help follows. A long Beside head gets two spaces and the help beside it. A long Column head
    // ends its line, and the help starts on the next, indented. Examples under scan (17): "
    // --quick" (9) gets 8 spaces, "  --text-sizes-off" (18, Beside) gets two, and "
    // --fresh-connections" (21, Column) breaks the line.
    if (head.size() < indent)
        text += std::string(indent - head.size(), ' ');
    else if (option.layout == HelpLayout::Beside)
        text += "  ";
    else
        text.append(1, '\n').append(indent, ' ');
    // OptionsHelp passes only entries with help text, so show's entries, whose help is nullptr,
    // never reach here.
    const std::string_view help = option.help;
    std::size_t from = 0;
    // Splits help at each '\n'. Every piece is appended with a newline of its own, and each piece
    // after the first is preceded by indent spaces, so all lines of an entry line up under the
    // first. The text always ends with a newline, so entries simply concatenate.
    for (;;) {
        const std::size_t end = help.find('\n', from);
        // With no further '\n', npos as the length takes the rest of the help.
        text += help.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
        text += '\n';
        // The last piece already has its newline; no indent follows it, so the next entry starts
        // cleanly at its own head.
        if (end == std::string_view::npos)
            break;
        text += std::string(indent, ' ');
        // from steps past the '\n' itself; a help ending in '\n' would add one more line of indent
        // spaces alone.
        from = end + 1;
    }
    return text;
}
}  // namespace

// A view of the whole static table, valid for the life of the program; its order is the order of
// each command's --help.
std::span<const CliOption> CliOptions() {
    return kOptions;
}

// A view of the command table, in CliCommand order as the static_assert above keeps it.
std::span<const CliCommandInfo> CliCommands() {
    return kCommands;
}

// An option belongs to a command when that command's bit is set in its mask. An entry with several
// bits, such as --wait, serves each of those commands with the same text.
bool Takes(const CliOption& option, CliCommand command) {
    return (option.commands & CommandBit(command)) != 0;
}

// Builds the parser's list of the command's options in table order. Repeatable options and
// help-line-only entries (--help, --) are left out; RepeatableOptionsOf lists the former.
std::vector<KnownOption> KnownOptionsOf(CliCommand command) {
    // nullptr for commands without a shared letter, which then give every option its own letter.
    const char* byContext = InfoOf(command).shortByContext;
    std::vector<KnownOption> known;
    // Records that the shared short entry was added. A later option with the same letter, such as
    // --threads after --jobs under scan, then adds only its long name.
    bool contextLetter = false;
    for (const CliOption& option : kOptions) {
        if (!Takes(option, command) || (option.flags & (kRepeatable | kHelpLineOnly)) != 0)
            continue;
        const bool takesValue = option.value != nullptr;
        // An option whose short letter is the shared one (byContext[1], 'j' in "-j") is listed by
        // its long name only. The short form is added once, named by byContext, right after the
        // first such option and with that option's takesValue. Example for scan: {"--jobs", true},
        // {"-j", true, 'j'}, and later {"--threads", true}.
        if (byContext != nullptr && option.shortName == byContext[1]) {
            known.push_back({option.name, takesValue});
            if (!contextLetter)
                known.push_back({byContext, takesValue, byContext[1]});
            contextLetter = true;
            // Skips the general push below, which would give the option its shared letter a second
            // time.
            continue;
        }
        // The last field marks an optional value, told by a value name in brackets, such as
        // "[URL]" for new's --site. takesValue is tested first, since value is nullptr for an
        // option without one.
        known.push_back({option.name, takesValue, option.shortName, takesValue && option.value[0] == '['});
    }
    return known;
}

// True for any entry of the command, repeatable ones included but not help-line-only ones, so
// "--help" and "--" are not found here. The name must match in full; a prefix does not count.
bool IsOptionOf(CliCommand command, std::string_view name) {
    return std::any_of(std::begin(kOptions), std::end(kOptions), [&](const CliOption& option) {
        return Takes(option, command) && (option.flags & kHelpLineOnly) == 0 && name == option.name;
    });
}

// The command's repeatable option names, in table order, for the options KnownOptionsOf leaves
// out.
std::vector<const char*> RepeatableOptionsOf(CliCommand command) {
    std::vector<const char*> names;
    for (const CliOption& option : kOptions) {
        if (Takes(option, command) && (option.flags & kRepeatable) != 0)
            names.push_back(option.name);
    }
    return names;
}

// The help of every option the command takes, in table order, each laid out by HelpLines. Entries
// without help text, such as show's own options, add nothing.
std::string OptionsHelp(CliCommand command) {
    std::string text;
    for (const CliOption& option : kOptions) {
        // helpColumn is one value per command, so all of a command's help starts at one column
        // unless Widen or a long head moves it.
        if (Takes(option, command) && option.help != nullptr)
            text += HelpLines(option, InfoOf(command).helpColumn);
    }
    return text;
}
