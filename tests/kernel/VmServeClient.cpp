// VmServeClient: Start, Stop and Reset through the instrument server with readings between, each
// answer held to the form the manual gives it and each reading to what the module did.
#include "VmServeClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "VmChecks.h"

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;
constexpr auto AnswerWait = std::chrono::seconds(5);

// One connection to the server: a message a line each way.
class ScpiConnection {
public:
    ScpiConnection(const std::string& host, int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        fd_ = ::inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1 ? ::socket(AF_INET, SOCK_STREAM, 0) : -1;
        if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~ScpiConnection()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ScpiConnection(const ScpiConnection&) = delete;
    ScpiConnection& operator=(const ScpiConnection&) = delete;

    bool connected() const { return fd_ >= 0; }

    // The answer's line without its line feed; nullopt where none came whole within AnswerWait.
    std::optional<std::string> query(const std::string& message)
    {
        return fd_ >= 0 && sendLine(message + "\n") ? readLine() : std::nullopt;
    }

private:
    bool sendLine(const std::string& line)
    {
        for (std::size_t sent = 0; sent < line.size();) {
            const ssize_t n = ::send(fd_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    std::optional<std::string> readLine()
    {
        const auto deadline = Clock::now() + AnswerWait;
        for (;;) {
            if (const std::size_t end = received_.find('\n'); end != std::string::npos) {
                std::string line = received_.substr(0, end);
                received_.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd readable{fd_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0)
                return std::nullopt;
            received_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    int fd_ = -1;
    std::string received_;
};

struct Reading {
    std::uint32_t count = 0;
    std::string seconds; // as the server wrote them
};

// The module's seconds as the count gives them: 100 000 counts a second, five decimals.
std::string secondsOf(std::uint32_t count)
{
    char text[24];
    std::snprintf(text, sizeof text, "%u.%05u", count / 100000u, count % 100000u);
    return text;
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The client's conversation: every answer checked against its form as it comes, the faults kept.
class Conversation {
public:
    explicit Conversation(ScpiConnection& connection) : connection_(connection) {}

    // The answer where it has `form`, else nullopt and the fault noted.
    std::optional<std::string> ask(const std::string& message, const std::regex& form)
    {
        const auto start = Clock::now();
        const auto answer = connection_.query(message);
        spent_ += Clock::now() - start;
        ++answers_;
        if (answer && std::regex_match(*answer, form))
            return answer;
        fault(message + " gave " + (answer ? "'" + *answer + "'" : "no answer"));
        return std::nullopt;
    }

    // READ:ALL?: the count, its seconds, and the UTC time of the reading, which is now on this machine's
    // clock; nullopt, with the fault noted, for anything else.
    std::optional<Reading> read()
    {
        static const std::regex form(R"((\d{1,10}),(\d+\.\d{5}),(\d{10}\.\d{3}))");
        const double before = wallSeconds();
        const auto answer = ask("READ:ALL?", form);
        if (!answer)
            return std::nullopt;
        std::smatch fields;
        std::regex_match(*answer, fields, form);
        const unsigned long long count = std::stoull(fields[1]);
        const double utc = std::stod(fields[3]);
        if (count > UINT32_MAX || fields[2] != secondsOf(static_cast<std::uint32_t>(count)) ||
            utc < before - 1 || utc > wallSeconds() + 1) {
            fault("READ:ALL? gave '" + *answer + "': not that count's seconds, or not the time now");
            return std::nullopt;
        }
        return Reading{static_cast<std::uint32_t>(count), fields[2]};
    }

    void fault(const std::string& what)
    {
        if (faults_.size() < 3)
            faults_.push_back(what);
        ++faultCount_;
    }

    int answers() const { return answers_; }
    int faultCount() const { return faultCount_; }
    std::string faults() const
    {
        std::string text;
        for (const std::string& what : faults_)
            text += (text.empty() ? "" : "; ") + what;
        return text;
    }
    double millisecondsPerAnswer() const { return answers_ ? Milliseconds(spent_).count() / answers_ : 0; }

private:
    ScpiConnection& connection_;
    int answers_ = 0;
    int faultCount_ = 0;
    std::vector<std::string> faults_;
    Clock::duration spent_{};
};

// What the readings showed of the module, by the command before them.
struct ModuleTally {
    int cycles = 0;
    int advanced = 0, stalled = 0; // readings while it ran that went on from the one before, or not
    int held = 0, moved = 0;       // readings after a Stop that stayed at the first one, or not
    int cleared = 0, uncleared = 0; // readings after a Reset while stopped that gave 0, or not
    std::string firstWrong;

    void tell(bool right, int& rightCount, int& wrongCount, const std::string& what)
    {
        ++(right ? rightCount : wrongCount);
        if (!right && firstWrong.empty())
            firstWrong = what;
    }
    bool sound() const
    {
        return cycles >= 3 && advanced > 0 && held > 0 && cleared > 0 && stalled + moved + uncleared == 0;
    }
    std::string text() const
    {
        return std::to_string(cycles) + " Start/Stop/Reset cycles: " + std::to_string(advanced) +
               " readings went on while it ran (" + std::to_string(stalled) + " did not), " + std::to_string(held) +
               " stayed after Stop (" + std::to_string(moved) + " moved), " + std::to_string(cleared) +
               " were 0 after Reset (" + std::to_string(uncleared) + " not)" +
               (firstWrong.empty() ? "" : "; first wrong: " + firstWrong);
    }
};

// Readings for `span` after a command: each while the module runs above the one before, each while it
// stands equal to `standing`.
void readFor(Conversation& scpi, ModuleTally& tally, Milliseconds span, std::optional<std::uint32_t> standing)
{
    std::optional<std::uint32_t> last;
    for (const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(span); Clock::now() < end;) {
        const auto reading = scpi.read();
        if (!reading)
            continue;
        if (standing)
            tally.tell(reading->count == *standing, tally.held, tally.moved,
                       "stopped at " + std::to_string(*standing) + ", then " + std::to_string(reading->count));
        else if (last)
            tally.tell(reading->count > *last, tally.advanced, tally.stalled,
                       "running at " + std::to_string(*last) + ", then " + std::to_string(reading->count));
        last = reading->count;
    }
}

} // namespace

void checkServeClient(const std::string& host, int port, const std::string& route, double seconds)
{
    ScpiConnection connection(host, port);
    if (!connection.connected()) {
        check("serve-answers", false, "cannot connect to " + host + ":" + std::to_string(port));
        return;
    }
    Conversation scpi(connection);
    const std::regex done("1");

    static const std::regex identity(R"([^,]+,QX-580,([^,]+),[^,]+)");
    const auto idn = scpi.ask("*IDN?", identity);
    std::smatch fields;
    const std::string named = idn && std::regex_match(*idn, fields, identity) ? fields[1].str() : "";
    const auto portLine = scpi.ask("ROUT:PORT:STAT?", std::regex(R"("[^"]*")"));
    // the port's device through ppdev alone, as the driver names a port that works: "LPT2: /dev/parport1"
    const std::regex working("\"" + route.substr(0, route.find(' ')) + R"(: /dev/parport\d+")");
    check("serve-route", named == route && portLine && std::regex_match(*portLine, working),
          "*IDN? names '" + named + "', ROUT:PORT:STAT? gives " + portLine.value_or("nothing well formed"));

    // The server's own clock-rate watch reads the module in its rounds beside everything else.
    scpi.ask("CALC:RATE:INT 50 MS;STAT ON;*OPC?", done);
    ModuleTally tally;
    for (const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
         Clock::now() < end; ++tally.cycles) {
        scpi.ask("INIT;*OPC?", done);
        readFor(scpi, tally, Milliseconds(300), std::nullopt);
        scpi.ask("ABOR;*OPC?", done);
        const auto stopped = scpi.read();
        if (!stopped)
            continue;
        readFor(scpi, tally, Milliseconds(100), stopped->count);
        const std::string secondsForm = std::regex_replace(stopped->seconds, std::regex(R"(\.)"), R"(\.)");
        scpi.ask("MEAS:COUN?;TIME?", std::regex(std::to_string(stopped->count) + ";" + secondsForm));
        scpi.ask("TOT:CLE;*OPC?", done);
        if (const auto cleared = scpi.read())
            tally.tell(cleared->count == 0, tally.cleared, tally.uncleared,
                       "after Reset while stopped " + std::to_string(cleared->count));
    }
    const std::string number = R"([-+]?\d\.\d+E[-+]\d+)";
    scpi.ask("CALC:RATE?", std::regex(number + "," + number + R"(,\d+,)" + number));
    scpi.ask("SYST:ERR?", std::regex(R"(0,"No error")"));

    check("serve-answers", scpi.faultCount() == 0 && scpi.answers() > 100,
          std::to_string(scpi.answers()) + " answers, " + std::to_string(scpi.faultCount()) + " not well formed" +
              (scpi.faultCount() ? ": " + scpi.faults() : ""));
    check("serve-readings", tally.sound(), tally.text());
    std::cout << "FIGURE serve-answer: " << scpi.millisecondsPerAnswer() << " ms a query and its answer on average over "
              << scpi.answers() << ", beside a 10 ms watch on the same module" << std::endl;
}
