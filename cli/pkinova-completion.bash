# bash completion for pkinova: commands, each command's options, the values
# of the options that take a fixed set of them, and file names elsewhere.
# Installed as share/bash-completion/completions/pkinova; needs nothing from
# the bash-completion package.

_pkinova() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="version der2pem pem2der genkey pubkey hash sign verify seal open encrypt
        decrypt random cert verify-cert verify-crl bundle crl show req"
    local digests="sha256 sha384 sha512 sha224 md2 md5 sha1"
    COMPREPLY=()

    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi

    # Options that take a value, and options without one, of each command.
    local command=${COMP_WORDS[1]} values="" flags=""
    case $command in
    der2pem) values="--label" ;;
    genkey) values="--bits" flags="--pem --force" ;;
    pubkey) flags="--der" ;;
    sign) values="--alg" flags="--prikey" ;;
    verify) values="--alg" ;;
    open) flags="--prikey" ;;
    encrypt | decrypt) values="--key-file" ;;
    cert)
        values="--subject --issuer-cert --issuer --serial --days --not-before --not-after --alg
            --key-usage --basic-constraints --policy --pkup-not-before --pkup-not-after
            --ns-cert-type --set-cert-type --hashed-root-key --critical --non-critical"
        flags="--self-signed --no-key-ids --printable-names --der"
        ;;
    verify-cert) values="--at --crl" ;;
    verify-crl) values="--at" ;;
    bundle) values="--out" flags="--pkcs7 --pem" ;;
    crl)
        values="--issuer-cert --issuer --key --this-update --next-update --days --number
            --aki-serial --aki-issuer --alg --entries"
        flags="--der"
        ;;
    req) values="--subject --challenge --alg" flags="--printable-names --der" ;;
    esac

    # The value of the option just before: a fixed set, a list of them
    # (completing the item after the last comma), a file, or free text.
    local choices="" list=""
    case $prev in
    --bits) choices="2048 3072 4096 1024" ;;
    --alg) choices=$digests ;;
    --basic-constraints) choices="CA:TRUE CA:FALSE" ;;
    --key-usage)
        list="digitalSignature nonRepudiation keyEncipherment dataEncipherment keyAgreement
            keyCertSign cRLSign encipherOnly decipherOnly"
        ;;
    --ns-cert-type) list="client server email objsign reserved sslCA emailCA objCA" ;;
    --set-cert-type) list="card mer pgwy cca mca pca gca bca rca acq" ;;
    --critical | --non-critical)
        list="keyUsage privateKeyUsagePeriod certificatePolicies basicConstraints nsCertType
            hashedRootKey setCertType"
        ;;
    --issuer-cert | --key | --key-file | --crl | --entries | --out)
        COMPREPLY=($(compgen -f -- "$cur"))
        compopt -o filenames 2>/dev/null
        return
        ;;
    *)
        if [[ " ${values//$'\n'/ } " == *" $prev "* ]]; then
            return  # free text: a name, a number, a time
        fi
        ;;
    esac
    if [[ -n $choices ]]; then
        COMPREPLY=($(compgen -W "$choices" -- "$cur"))
        return
    fi
    if [[ -n $list ]]; then
        local done=""
        [[ $cur == *,* ]] && done=${cur%,*},
        COMPREPLY=($(compgen -P "$done" -W "$list" -- "${cur##*,}"))
        compopt -o nospace 2>/dev/null
        return
    fi

    # Options until "--"; the first operand of hash and show is a word.
    local i options_ended="" operand=0
    for ((i = 2; i < COMP_CWORD; i++)); do
        if [[ -z $options_ended && ${COMP_WORDS[i]} == -- ]]; then
            options_ended=1
        elif [[ -z $options_ended && " ${values//$'\n'/ } " == *" ${COMP_WORDS[i]} "* ]]; then
            ((i++))
        elif [[ -n $options_ended || ${COMP_WORDS[i]} != -?* ]]; then
            ((operand++))
        fi
    done
    if [[ -z $options_ended && $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$values $flags --help" -- "$cur"))
        return
    fi
    if ((operand == 0)); then
        case $command in
        hash) COMPREPLY=($(compgen -W "$digests" -- "$cur")); return ;;
        show) COMPREPLY=($(compgen -W "cert crl req spkac key" -- "$cur")); return ;;
        random | version) return ;;
        esac
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
    compopt -o filenames 2>/dev/null
}
complete -F _pkinova pkinova
