// loader-pack: lint, plan, publish and verify update packages of the
// launcher, and report on the fleet from its status records. The command
// line is read here, through CLI11: a command is a subcommand with its
// arguments, options and help, and a callback that runs it.
#include "tools/pack/base/Commands.h"

#include "framework/SystemCodePage.h"
#include "settings/SettingValues.h"
#include "settings/SettingsFile.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Returned from main when CLI11 rejects the command line, whichever of its errors that was; the
// exit code a CLI11 error carries itself is not used.
const int kBadUsage = 2;

// The summary stands beside the name in the program's command list, the details at the end of the
// command's own help. The app owns the new command, so the pointer returned is only borrowed, for
// adding arguments, options and a callback.
CLI::App* AddCommand(CLI::App& app, const char* name, const char* summary, const char* details) {
    CLI::App* command = app.add_subcommand(name, summary);
    command->group("Commands");
    // Set even when details is empty: a subcommand starts with a copy of its parent's footer, so
    // without this call the help command would end with the program's text on exit codes.
    command->footer(details);
    return command;
}

// A positional argument every run of the command needs.
void AddRequired(CLI::App* command, const char* name, std::string& value, const char* help) {
    // CLI11 keeps a reference to value and writes it while parsing, so the string must live until
    // the parse is over. The empty type name keeps a label such as TEXT from following the
    // argument's name in the help.
    command->add_option(name, value, help)->required()->type_name("");
}

void AddJson(CLI::App* command, bool& json) {
    command->add_flag("--json", json, "print the result as one line of JSON");
}

// A count of 1 or more, read as decimal: CLI11's own conversion would take
// "010" as octal.
const CLI::Validator kCount(
    [](std::string& value) {
        // After the call end points at the first character that is not part of the number, so the
        // whole text was read only if that is the closing zero.
        char* end = nullptr;
        const unsigned long long count = std::strtoull(value.c_str(), &end, 10);
        // The first character must be a digit because strtoull itself skips leading blanks and
        // takes a sign: "-1" would wrap to a huge number. "3x" fails at *end. On overflow strtoull
        // returns its largest value, which the upper limit refuses, so errno need not be looked
        // at. That limit also makes the number fit an int.
        if (value.empty() || value[0] < '0' || value[0] > '9' || *end != '\0' || count < 1 ||
            count > static_cast<unsigned long long>(std::numeric_limits<int>::max()))
            return "a count of 1 or more is needed, not " + value;
        // CLI11 converts this rewritten text afterwards: "010" was read as 10 and becomes "10",
        // which no longer looks octal.
        value = std::to_string(count);
        // For a CLI11 validator an empty string means the value is accepted; other text is the
        // error message.
        return std::string();
    },
    "");

// Seconds to wait, 0 to a day, read as decimal.
const CLI::Validator kSeconds(
    [](std::string& value) {
        char* end = nullptr;
        const unsigned long long seconds = std::strtoull(value.c_str(), &end, 10);
        // The same digit and end tests as in kCount, but 0 passes here and means no waiting time.
        // 86400 is 24 * 60 * 60, and a number too big for strtoull comes back as its largest value
        // and fails this limit too.
        if (value.empty() || value[0] < '0' || value[0] > '9' || *end != '\0' || seconds > 86400)
            return "a number of seconds from 0 to 86400 is needed, not " + value;
        value = std::to_string(seconds);
        return std::string();
    },
    "");

// Shared by publish, rollout and rollback. Without --wait CLI11 leaves seconds as the arguments
// struct set it. The validator is added with transform, not check, because check would drop the
// text that kSeconds rewrites.
void AddWait(CLI::App* command, int& seconds) {
    command->add_option("--wait", seconds, "seconds to wait for another publish here (default 60)")
        ->type_name("SECONDS")
        ->transform(kSeconds);
}

// Days for --stale: a whole decimal number, 1 to 10 years.
const CLI::Validator kDays(
    [](std::string& value) {
        char* end = nullptr;
        const unsigned long long days = std::strtoull(value.c_str(), &end, 10);
        // 3650 is 10 * 365, leap days not counted. A sign, a leading blank, trailing text or an
        // overflowing number is refused for the same reasons as in kCount.
        if (value.empty() || value[0] < '0' || value[0] > '9' || *end != '\0' || days < 1 ||
            days > 3650)
            return "a whole number of days from 1 to 3650 is needed, not " + value;
        value = std::to_string(days);
        return std::string();
    },
    "");

// A product name as the manifest carries it: 1 to 100 printable ASCII
// characters, no blank at either end (a settings reader would drop it).
const CLI::Validator kProductName(
    [](const std::string& value) {
        // The test for an empty name must come first: front and back may not be called on an empty
        // string, and && stops before them.
        bool printable =
            !value.empty() && value.size() <= 100 && value.front() != ' ' && value.back() != ' ';
        // A byte from 0x80 up fails whichever way char is signed: as a negative number it is below
        // 0x20, as a positive one above 0x7E. So an accented letter is refused in any code page.
        for (const char ch : value)
            printable = printable && ch >= 0x20 && ch <= 0x7E;
        return printable ? std::string()
                         : "a product name is 1 to 100 printable ASCII characters, not " + value;
    },
    "");
// A computer name as a PC's launcher draws its bucket from: not empty.
const CLI::Validator kComputerName(
    [](const std::string& value) {
        return value.empty() ? std::string("a computer name is needed") : std::string();
    },
    "");

// A rollout percent as the package carries it: an integer from 0 to 100,
// written back in decimal.
const CLI::Validator kPercent(
    [](std::string& value) {
        // The range is not tested here: what counts as a percent is left to ParseRolloutPercent,
        // so a change to the limits belongs there and not in this validator.
        int percent = 0;
        if (!ParseRolloutPercent(value.c_str(), percent))
            return "an integer from 0 to 100 is needed, not " + value;
        // The option's own conversion runs on this text next, so it gets plain decimal digits
        // whatever form the parser accepted.
        value = std::to_string(percent);
        return std::string();
    },
    "");

// Ring names as the package carries them: split at ";" or ",", blanks
// around each dropped, joined by ";". A name holds no "=", quote or control
// character (the settings file would not read it back as written), and the
// list fits what the launcher reads. An empty list is taken only where it
// means no rings.
CLI::Validator RingList(bool emptyMeansNone) {
    // Builds a new validator for each option that takes rings. The flag is captured by value
    // because the validator is used during the parse, long after this call has returned.
    return CLI::Validator(
        [emptyMeansNone](std::string& value) {
            const CStringArray names = SplitRings(value.c_str());
            std::string joined;
            for (int i = 0; i < names.GetSize(); ++i) {
                const std::string name = names[i].GetString();
                // The cast to unsigned char matters: where char is signed, a byte from 0x80 up
                // would be negative and count as a control character. With it, names with national
                // letters pass.
                for (const char ch : name)
                    if (ch == '=' || ch == '"' || static_cast<unsigned char>(ch) < 0x20 ||
                        ch == 0x7F)
                        return "a ring name holds no \"=\", quote or control character, not " +
                               name;
                // The separator goes in only once something has been joined, so there is none at
                // the front: "a, b;c" becomes "a;b;c".
                joined += (joined.empty() ? "" : ";") + name;
            }
            // Looks at both the joined names and the text as given. Only a truly empty argument
            // can mean no rings; ";" or a lone blank joins to nothing as well but is refused even
            // when emptyMeansNone is set, since it is more likely a slip.
            if (joined.empty() && !(emptyMeansNone && value.empty()))
                return "at least one ring name is needed, not \"" + value + "\"";
            // The length is taken from the joined text, so blanks dropped around the names do not
            // count, while the ";" between them do.
            if (joined.size() > static_cast<size_t>(kListValueLimit))
                return "the rings are " + std::to_string(joined.size()) +
                       " bytes long, more than " + std::to_string(kListValueLimit);
            // From here on the option holds the cleaned list, which is why RingList has to be
            // added with transform; with check the command would get the text as typed.
            value = joined;
            return std::string();
        },
        "");
}

// CLI11 fills positional arguments in order, so one that is needed cannot
// follow one that may be left out. plan's INSTALL_FOLDER, last, is such a
// one: plan sorts its folders itself, and its usage shows it as needed.
const char kSortedLast[] = "INSTALL_FOLDER";

// Changes only how the usage line shows an argument; to the parser INSTALL_FOLDER of plan stays
// optional, and plan's callback reports it when it is missing.
class Formatter : public CLI::Formatter {
public:
    std::string make_option_usage(const CLI::Option* option) const override {
        // CLI11 puts an optional positional in square brackets; returning the bare name leaves
        // them out. The match is by name, so the INSTALL_FOLDER of verify and doctor comes here
        // too, but those are required and would have no brackets anyway.
        if (option->get_name() == kSortedLast)
            return option->get_name();
        return CLI::Formatter::make_option_usage(option);
    }
};

// Used to check the argument of the help command before HelpOf looks the command up, because
// get_subcommand throws for a name it does not know.
bool IsCommand(const CLI::App& app, const std::string& name) {
    // The empty filter asks for the commands the app defines. Called without an argument,
    // get_subcommands gives only those found on the command line, as BadUsage needs.
    for (const CLI::App* command : app.get_subcommands({}))
        if (command->check_name(name))
            return true;
    return false;
}

// Help for the whole program, or for the command named topic.
std::string HelpOf(const CLI::App& app, const std::string& topic) {
    // The formatter is called directly because app.help() hands over to the command chosen on the
    // command line. Here that is the help command itself, so its own help would come out instead
    // of the program's.
    if (topic.empty())
        return app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
    // The program's name is passed as a prefix, so the usage line reads "loader-pack publish" and
    // not just "publish".
    return app.get_subcommand(topic)->help(app.get_name());
}

// What was wrong, on one line of stderr, and where the help is; the whole
// usage only when no argument was given at all.
int BadUsage(const CLI::App& app, const CLI::ParseError& error, int argc, char** argv) {
    // The commands CLI11 had recognized before the error; empty when the line failed before any
    // command was found.
    const std::vector<CLI::App*> chosen = app.get_subcommands();
    // Returning here also guarantees that argv[1] exists where it is read below: with no command
    // chosen, argc is then at least 2.
    if (chosen.empty() && argc <= 1) {
        std::fprintf(stderr, "%s: a command is needed\n%s", app.get_name().c_str(),
                     app.help().c_str());
        return kBadUsage;
    }
    // Without a command, CLI11 would only say that one is required.
    const std::string problem =
        !chosen.empty() ? error.what() : std::string("no command ") + argv[1];
    // With a command the name becomes, for example, "loader-pack publish", so the hint printed
    // points at that command's help: "see: loader-pack publish --help". For an unknown word foo
    // the line is "loader-pack: no command foo; see: loader-pack --help".
    const std::string name =
        chosen.empty() ? app.get_name() : app.get_name() + " " + chosen.front()->get_name();
    std::fprintf(stderr, "%s: %s; see: %s --help\n", name.c_str(), problem.c_str(), name.c_str());
    return kBadUsage;
}

} // namespace

// Sets up the app, then one arguments struct and one command after another, and parses last. The
// structs are locals of main because the options and callbacks refer to them; the callback of the
// chosen command runs inside app.parse, once its values are filled in, and leaves the exit code in
// code.
int main(int argc, char** argv) {
    UseSystemCodePageForSearches();
    // The name is given explicitly, so messages and usage lines say "loader-pack" however the
    // program was started; otherwise CLI11 would take it from argv[0].
    CLI::App app("loader-pack: lint, plan, publish and verify update packages of the launcher,\n"
                 "and watch the fleet that installs them.",
                 "loader-pack");
    // A path that begins with a slash is a path, not an option.
    app.allow_windows_style_options(false);
    // Exactly one command per run. Once it is found, CLI11 no longer takes later words for
    // commands, so in "help lint" the word lint reaches help as its argument.
    app.require_subcommand(1);
    // Must come before the first AddCommand: a subcommand copies its parent's formatter when it is
    // created, and one added earlier would keep the default.
    app.formatter(std::make_shared<Formatter>());
    app.get_formatter()->label("SUBCOMMAND", "COMMAND");
    app.footer("Exit code: 0 all is well, 1 errors found, 2 bad usage. COMMAND --help says more.");
    // Stays 0 when the help command runs, since its callback sets nothing.
    int code = 0;

    LintArguments lint;
    CLI::App* command =
        AddCommand(app, "lint", "The pitfalls of a package",
                   "The pitfalls of a package: errors, warnings and notes, each with what\n"
                   "the launcher will do. Paths are checked for the 259-byte limit under\n"
                   "PATH (default: C:\\Program Files\\ and the package folder's name).\n"
                   "PACKAGE_FOLDER may be the http:// or https:// address of an update folder,\n"
                   "read as a launcher reads it (its index, or with a publickey in PATH's\n"
                   "options.ini its signature). Exit code 1 when it finds errors.");
    AddRequired(command, "PACKAGE_FOLDER", lint.packageFolder, "the update folder or its address");
    command->add_option("--install-folder", lint.installFolder, "where the package would land")
        ->type_name("PATH");
    AddJson(command, lint.json);
    // This only stores the call. RunLint runs during app.parse, after the folder and options have
    // been written into lint, so the capture by reference sees the final values.
    command->callback([&] { code = RunLint(lint); });

    PlanArguments plan;
    command = AddCommand(
        app, "plan", "What the launcher would do there",
        "What the launcher in INSTALL_FOLDER would do on its next start, file by file,\n"
        "reading its options.ini as it does: the package in its updatepath (or in\n"
        "PACKAGE_FOLDER, with a warning when that is not the updatepath), its signature\n"
        "checked when the install holds a publickey, and whether a file can be made in\n"
        "INSTALL_FOLDER (one is made and removed at once); nothing else is written.\n"
        "It tells whether the package's rings and rollout admit the PC, and its bucket:\n"
        "this computer with the install's ring, or the one --computer and --ring name\n"
        "(--ring \"\" for none); a PC not admitted waits, with exit code 0.\n"
        "PACKAGE_FOLDER (or the updatepath) may be a web address: plan then reads it as\n"
        "the launcher does and tells the files and bytes a run downloads.\n"
        "Exit code 1 when the launcher would not complete the update: the package\n"
        "refused, the folder not writable, or steps that would fail.");
    // Neither folder is marked as required, since CLI11 could not tell which one a single argument
    // is meant to be. The two option pointers are kept so that the callback can count what was
    // given.
    CLI::Option* planFirst =
        command
            ->add_option("PACKAGE_FOLDER", plan.packageFolder, "the update folder or its address")
            ->type_name("");
    CLI::Option* planLast =
        command->add_option(kSortedLast, plan.installFolder, "the launcher's folder")
            ->type_name("");
    // An empty name is refused here, while --ring below has no check, because an empty ring has a
    // meaning of its own: a PC without a ring.
    command->add_option("--computer", plan.computer, "the PC's computer name (default: this one)")
        ->type_name("NAME")
        ->check(kComputerName);
    command->add_option("--ring", plan.ring, "the PC's ring (default: the install's)")
        ->type_name("RING");
    AddJson(command, plan.json);
    command->callback([&] {
        // One folder given is the install folder.
        if (planLast->count() == 0) {
            // The callback runs inside app.parse, so this error reaches the catch in main like one
            // of CLI11's own and ends in BadUsage, with plan named as the command and exit code 2.
            if (planFirst->count() == 0)
                throw CLI::RequiredError(kSortedLast);
            // CLI11 has put the only folder in the first place. For "plan C:\App" packageFolder
            // holds C:\App, which moves to installFolder; count() above was not 0, so there is a
            // value to take.
            plan.installFolder = *plan.packageFolder;
            // Without the reset the install folder would also count as a package folder named by
            // the user, and plan is to take the package from the updatepath then.
            plan.packageFolder.reset();
        }
        code = RunPlan(plan);
    });

    PublishArguments publish;
    command =
        AddCommand(app, "publish", "Publish a package in one step",
                   "Copies SOURCE_FOLDER into UPDATE_FOLDER\\<ID>\\, then replaces\n"
                   "UPDATE_FOLDER\\options.ini in one step with verid=<ID>, files=<ID>\\*\n"
                   "and an empty dirs. ID defaults to a hash of the content, so the same\n"
                   "content publishes once. Version folders older than the last N (default\n"
                   "2) are removed when publish made them (its hidden mark ~ldr.published, or\n"
                   "with --key their kept signature); others are left alone. A release that\n"
                   "holds a name beginning with ~ldr. is refused: launchers keep such names\n"
                   "for their own. The published package is linted; exit code 1 when\n"
                   "publishing failed or the lint found errors. An existing version folder\n"
                   "must hold exactly SOURCE_FOLDER; one that differs is left alone and\n"
                   "nothing is published (exit code 1). With --key, a signature file\n"
                   "package.sig beside options.ini covers the id, the lists, every file as\n"
                   "read in SOURCE_FOLDER, the --product name and the next sequence (one above\n"
                   "the key's record KEYFILE.sequence and every signature on the share that\n"
                   "verifies with the key), for launchers that hold the key's public half (see\n"
                   "keygen). A release that holds an options.ini at\n"
                   "its top is refused unless --allow-settings says it is meant: it would be\n"
                   "installed on every PC as its settings. One publish at a time runs on an\n"
                   "update folder: another waits for its lock file loader-pack.lock there.\n"
                   "--rings and --rollout write rings= and rollout= (see rollout --help); with\n"
                   "--key the signature covers them, and publish keeps it as\n"
                   "loader-pack.signed\\<ID>.sig for a signed rollback.");
    AddRequired(command, "SOURCE_FOLDER", publish.sourceFolder, "the release to publish");
    AddRequired(command, "UPDATE_FOLDER", publish.updateFolder, "the update folder");
    command->add_option("--verid", publish.verid, "the version id")->type_name("ID");
    command->add_option("--keep", publish.keep, "version folders kept (default 2)")
        ->type_name("N")
        ->transform(kCount);
    // The pointer is kept because --product below depends on this option.
    CLI::Option* key = command->add_option("--key", publish.keyFile, "sign with this key of keygen")
                           ->type_name("KEYFILE");
    // The product name is part of what gets signed, so needs(key) makes --product without --key a
    // usage error. The validator is added with check because it only tests the name and never
    // rewrites it.
    command->add_option("--product", publish.product, "sign the package for this product")
        ->type_name("NAME")
        ->check(kProductName)
        ->needs(key);
    command->add_flag("--skipunchanged", publish.skipUnchanged,
                      "launchers leave files that are unchanged (skipunchanged=1)");
    command->add_flag("--required", publish.required,
                      "a run that does not complete keeps the program from starting (required=1)");
    command->add_flag("--prune", publish.prune,
                      "launchers remove the files the previous package delivered and this one "
                      "does not (prune=1)");
    command->add_flag("--allow-settings", publish.allowSettings,
                      "publish an options.ini at the top of SOURCE_FOLDER");
    // An empty list is refused here: a package meant for every ring is published without --rings.
    command->add_option("--rings", publish.rings, "only PCs of these rings take the package")
        ->type_name("R1;R2")
        ->transform(RingList(false));
    command
        ->add_option("--rollout", publish.rollout,
                     "only this percent of them take it (by their bucket)")
        ->type_name("N")
        ->transform(kPercent);
    AddWait(command, publish.waitSeconds);
    AddJson(command, publish.json);
    command->callback([&] { code = RunPublish(publish); });

    RolloutArguments rollout;
    command =
        AddCommand(app, "rollout", "Change who takes the current package",
                   "Changes who takes the current package of UPDATE_FOLDER without touching its\n"
                   "files: its options.ini gets rollout=N and, with --rings, rings= (--rings \"\"\n"
                   "removes them: every ring); without --rings the rings stay. A PC takes the\n"
                   "package when its ring is among the rings and its bucket (0 to 99, drawn from\n"
                   "its computer name and the package's id) is below N: the same PCs stay in as\n"
                   "N grows. A signed package (one with package.sig) needs --key: its package.sig\n"
                   "must verify with the key and name the package options.ini names; it is\n"
                   "signed again with the new rings and rollout, then options.ini is replaced,\n"
                   "each in one step; only the latest publication is (package.sig must carry\n"
                   "the highest sequence of the share's signatures). Every rollout takes the\n"
                   "next sequence. Exit code 1 when nothing was changed.");
    AddRequired(command, "UPDATE_FOLDER", rollout.updateFolder, "the update folder");
    // Required, with no default: changing only the rings still means stating the percent, so a
    // rollout never changes by omission.
    command->add_option("--percent", rollout.percent, "the rollout, 0 to 100")
        ->required()
        ->type_name("N")
        ->transform(kPercent);
    // Unlike in publish, "" is taken here, because it asks for the present rings to be removed,
    // whereas leaving the option out keeps them.
    command->add_option("--rings", rollout.rings, "the rings that take the package")
        ->type_name("R1;R2")
        ->transform(RingList(true));
    command->add_option("--key", rollout.keyFile, "sign with this key of keygen")
        ->type_name("KEYFILE");
    AddWait(command, rollout.waitSeconds);
    AddJson(command, rollout.json);
    command->callback([&] { code = RunRollout(rollout); });

    RollbackArguments rollback;
    command =
        AddCommand(app, "rollback", "Make a kept version the current package again",
                   "Makes the version folder VERID that UPDATE_FOLDER keeps (one its\n"
                   "loader-pack.history names) the current package again, for every PC, with\n"
                   "the next sequence: PCs apply it at their next start. With --key, the\n"
                   "signature publish kept for it (loader-pack.signed\\VERID.sig) must verify\n"
                   "with the key and the version folder must hold exactly the files it signed;\n"
                   "they are signed again. A signed package needs --key. Exit code 1 when\n"
                   "nothing was changed (no such version folder kept, no kept signature, a\n"
                   "folder that differs).");
    AddRequired(command, "UPDATE_FOLDER", rollback.updateFolder, "the update folder");
    // An option and not a second positional, but required all the same: without --to CLI11 reports
    // an error and RunRollback is not called.
    command->add_option("--to", rollback.verid, "the version id to go back to")
        ->required()
        ->type_name("VERID");
    command->add_option("--key", rollback.keyFile, "sign with this key of keygen")
        ->type_name("KEYFILE");
    command->add_flag("--prune", rollback.prune,
                      "launchers remove the files the newer version delivered and VERID does "
                      "not (prune=1)");
    AddWait(command, rollback.waitSeconds);
    AddJson(command, rollback.json);
    command->callback([&] { code = RunRollback(rollback); });

    VerifyArguments verify;
    command =
        AddCommand(app, "verify", "Does the install hold the package?",
                   "Compares what the package delivers with what the install folder holds\n"
                   "(size and SHA-256) and the recorded id; an options.ini the package brings\n"
                   "over the installed one is compared by its settings, verid aside. Exit code 1\n"
                   "when the install is not complete (or not updated yet), 2 when PACKAGE_FOLDER\n"
                   "holds no package options.ini (one naming files or dirs) or INSTALL_FOLDER is\n"
                   "no folder. PACKAGE_FOLDER may be a web address: every file is then\n"
                   "downloaded (never more than its indexed size) and held against the index.");
    // Both folders are required here, so CLI11 fills them strictly in this order, package first,
    // and nothing has to be sorted afterwards as in plan.
    AddRequired(command, "PACKAGE_FOLDER", verify.packageFolder,
                "the update folder or its address");
    AddRequired(command, "INSTALL_FOLDER", verify.installFolder, "the launcher's folder");
    AddJson(command, verify.json);
    command->callback([&] { code = RunVerify(verify); });

    DoctorArguments doctor;
    command = AddCommand(app, "doctor", "Can the launcher of an install do its job?",
                         "Run on a PC as its user: whether the launcher in INSTALL_FOLDER can\n"
                         "create files there, reach its package, apply it (signature, free space,\n"
                         "path lengths) and write its log and status record. One line per check;\n"
                         "exit code 1 when a check is an error. Given the address of an update\n"
                         "folder instead (or an install that updates from one), what its web\n"
                         "server gets wrong: files missing, pages in their place, extensions\n"
                         "refused, redirects to http, certificates not trusted.");
    AddRequired(command, "INSTALL_FOLDER", doctor.installFolder,
                "the launcher's folder, or an update folder's address");
    AddJson(command, doctor.json);
    command->callback([&] { code = RunDoctor(doctor); });

    KeygenArguments keygen;
    command = AddCommand(
        app, "keygen", "A key pair for signed packages",
        "Makes an ECDSA P-256 key pair: the private key goes to KEYFILE (which must not\n"
        "exist, nor lie in an update folder), readable and writable by you alone, with\n"
        "KEYFILE.sequence beside it, the record of the highest sequence signed with it\n"
        "(kept as it is when there already); the public key is printed as one base64\n"
        "line. Put it as publickey= in the\n"
        "[update] section of the installed options.ini, and publish with --key KEYFILE.");
    AddRequired(command, "KEYFILE", keygen.keyFile, "the new private key's file");
    AddJson(command, keygen.json);
    command->callback([&] { code = RunKeygen(keygen); });

    StatusArguments status;
    command = AddCommand(
        app, "status", "The fleet, from its status records",
        "Reads every status record (*.ini) in STATUS_FOLDER, where launchers with\n"
        "status=\\\\server\\status\\myapp\\%COMPUTERNAME%.ini keep theirs, and tells how\n"
        "many PCs are on each installed id; how many the package (the one in --package,\n"
        "otherwise the id the latest start saw) admits, has reached, and keeps waiting\n"
        "by its rings and rollout (drawn from --package, else as the records tell);\n"
        "which admitted PCs are behind it, which fail and why, which have not started\n"
        "for more than DAYS days (default 14), and which records cannot be read.\n"
        "--html writes the same as one self-contained page.\n"
        "Exit code 1 when any PC is failing (pending, refused, unreachable,\n"
        "not-writable); waiting PCs are not failing.");
    AddRequired(command, "STATUS_FOLDER", status.statusFolder, "the folder of status records");
    command->add_option("--package", status.packageFolder, "the update folder whose id is current")
        ->type_name("UPDATE_FOLDER");
    // Goes through kDays with transform, so "014" is stored as 14 and not read as octal.
    command->add_option("--stale", status.staleDays, "days without a start (default 14)")
        ->type_name("DAYS")
        ->transform(kDays);
    command->add_option("--html", status.htmlFile, "write the fleet page to FILE")
        ->type_name("FILE");
    AddJson(command, status.json);
    command->callback([&] { code = RunStatus(status); });

    // Stays empty when help is given without a command, which HelpOf takes as a request for the
    // program's help.
    std::string topic;
    command = AddCommand(app, "help", "This help, or a command's", "");
    command->add_option("COMMAND", topic, "the command")
        ->type_name("")
        ->check([&](const std::string& name) {
            // Runs during the parse, when every command has been added, help included, so "help
            // help" works too. An unknown name becomes a usage error here, before the callback is
            // reached.
            return IsCommand(app, name) ? std::string() : "no command " + name;
        });
    command->callback([&] { std::fputs(HelpOf(app, topic).c_str(), stdout); });

    try {
        // Does the whole job: reads the line, validates and converts the values, then runs the
        // chosen command's callback. The handlers below therefore also see CLI11 errors thrown by
        // a callback. CallForHelp is itself a kind of ParseError, so it has to be caught first, or
        // --help would end as bad usage.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // Here the handing over inside app.help() is wanted: after "publish --help" it prints the
        // help of publish, and without a command that of the program.
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& error) {
        return BadUsage(app, error, argc, argv);
    }
    return code;
}
