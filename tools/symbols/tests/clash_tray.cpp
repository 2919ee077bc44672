// The other side of the check's own test: the same class name, another definition.
#ifdef CLASH_NAMESPACE
inline namespace CLASH_NAMESPACE {
#endif

class Logger {
public:
    virtual ~Logger();
    int write(int line);
};

Logger::~Logger() = default;

int Logger::write(int line)
{
    return line * 2;
}

#ifdef CLASH_NAMESPACE
} // namespace CLASH_NAMESPACE
#endif
