#!/usr/bin/env python3
"""The house's figures over the product's folders (the floors' .cpp and .h files):
  - the deepest chain of project includes from any product file, with one such chain;
  - how many project headers a header pulls in transitively (app/PythonApplication.h by default);
  - the product functions over 120 and over 200 lines (signature to closing brace).
Usage: scripts/house-figures.py [--root DIR] [--list N] [HEADER ...]"""
import argparse, os, re, sys

FLOORS = ("platform base script render_bridge graphics ui net sound effect model actor game "
          "world social stream app").split()
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
NOT_A_FUNCTION = re.compile(r'^\s*(if|for|while|switch|catch|else|do|namespace|class|struct|enum|union|extern|return|case)\b')


def product_files(root):
    """Every product file by its include name (a generated header by its name without .in)."""
    files = {}
    for floor in FLOORS:
        for folder, _, names in os.walk(os.path.join(root, floor)):
            for name in names:
                if name.endswith((".cpp", ".h", ".h.in", ".inl")):
                    path = os.path.relpath(os.path.join(folder, name), root)
                    files[path[:-3] if path.endswith(".h.in") else path] = path
    return files


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        return f.read()


def include_graph(root, files):
    return {key: [i for i in INCLUDE.findall(read(root, path)) if i in files] for key, path in files.items()}


def deepest_chains(graph):
    memo = {}

    def deepest(node, stack):
        if node in memo:
            return memo[node]
        best = [node]
        for child in graph[node]:
            if child not in stack:
                chain = deepest(child, stack | {node})
                if len(chain) + 1 > len(best):
                    best = [node] + chain
        memo[node] = best
        return best

    return {node: deepest(node, frozenset()) for node in graph}


def pulled_headers(graph, header):
    seen, todo = set(), [header]
    while todo:
        for child in graph.get(todo.pop(), []):
            if child not in seen:
                seen.add(child)
                todo.append(child)
    seen.discard(header)
    return seen


def blank_code(text):
    """The text with comments, strings, character literals and preprocessor lines blanked,
    line breaks kept."""
    out, i, n = [], 0, len(text)
    blank = lambda s: re.sub(r"[^\n]", " ", s)
    while i < n:
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
        elif text.startswith('R"', i) and re.match(r'R"[^(\s]*\(', text[i:]):
            end = ")" + re.match(r'R"([^(]*)\(', text[i:]).group(1) + '"'
            j = text.find(end, i)
            j = n if j < 0 else j + len(end)
        elif text[i] in "\"'":
            j = i + 1
            while j < n and text[j] != text[i] and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j += 1
        else:
            out.append(text[i])
            i += 1
            continue
        out.append(blank(text[i:j]))
        i = j
    return re.sub(r"^\s*#(?:.*\\\n)*.*$", lambda m: blank(m.group(0)), "".join(out), flags=re.M)


def function_lengths(root, files):
    """(lines, file, first line, name) of every outermost function body."""
    found = []
    for path in files.values():
        code = blank_code(read(root, path))
        depth, start, open_function = 0, 0, None
        for i, c in enumerate(code):
            if c == "{":
                head = code[start:i]
                name_part = head.split("(")[0].split()
                if (open_function is None and "(" in head and not NOT_A_FUNCTION.match(head)
                        and not re.search(r"\bnamespace\b", head) and not re.search(r"=\s*$", head)):
                    first = start + len(head) - len(head.lstrip())
                    open_function = (depth, code.count("\n", 0, first) + 1, name_part[-1] if name_part else "?")
                depth += 1
                start = i + 1
            elif c == "}":
                depth = max(depth - 1, 0)
                if open_function and depth == open_function[0]:
                    last = code.count("\n", 0, i) + 1
                    found.append((last - open_function[1] + 1, path, open_function[1], open_function[2]))
                    open_function = None
                start = i + 1
            elif c == ";":
                start = i + 1
    return sorted(found, reverse=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--list", type=int, default=120, help="list the functions longer than this")
    parser.add_argument("headers", nargs="*", default=["app/PythonApplication.h"])
    args = parser.parse_args()
    files = product_files(args.root)
    graph = include_graph(args.root, files)
    chains = deepest_chains(graph)
    deepest = max(len(chain) - 1 for chain in chains.values())
    starts = sorted(node for node, chain in chains.items() if len(chain) - 1 == deepest)
    print(f"deepest include chain: {deepest} ({len(starts)} files start one), e.g.")
    print("  " + " -> ".join(chains[starts[0]]))
    for header in args.headers:
        if header not in graph:
            sys.exit(f"no such product header: {header}")
        print(f"{header} pulls {len(pulled_headers(graph, header))} project headers")
    lengths = function_lengths(args.root, files)
    for lines, path, line, name in lengths:
        if lines > args.list:
            print(f"{lines:5d}  {path}:{line}  {name}")
    print(f"functions over 200 lines: {sum(f[0] > 200 for f in lengths)}, over 120 lines: {sum(f[0] > 120 for f in lengths)}")


if __name__ == "__main__":
    main()
