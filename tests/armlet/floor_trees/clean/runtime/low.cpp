// The ground floor: a routine of its own.
namespace tessalo {
int Low(int x) { return x + 1; }
}  // namespace tessalo
